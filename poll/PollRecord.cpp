/*
 * Turns received poll packets into records and decides who may vote or delete. DecodePollDetails
 * builds a whole record from fixed fields and a text area addressed by offsets. ReadPollResults
 * picks out only the changing fields, which ApplyResults then writes into an existing record. The
 * counts passed between those two are a view into the packet, so its bytes must stay alive until
 * they are applied.
 */
#include "PollRecord.h"

#include <algorithm>
#include <ctime>

#include "PollPackets.h"
#include "base/ByteOrder.h"

namespace ballot {
namespace {

int32_t I32(const uint8_t* p) {
    return static_cast<int32_t>(GetLE32(p));
}

int64_t I64(const uint8_t* p) {
    return static_cast<int64_t>(uint64_t{GetLE32(p)} | uint64_t{GetLE32(p + 4)} << 32);
}

// The text between two offsets of the text area, cut to max bytes; empty unless
// 0 <= start <= end <= the area's length.
std::string Slice(std::span<const uint8_t> area, int32_t start, int32_t end, size_t max) {
    // Once the first two tests have passed, end is at least 0, so the cast cannot turn a negative
    // offset into a huge one.
    if (start < 0 || start > end || static_cast<size_t>(end) > area.size()) return {};
    const size_t n = std::min(static_cast<size_t>(end - start), max);
    return std::string(reinterpret_cast<const char*>(area.data()) + start, n);
}

// An empty piece still takes a slot, so later options keep their numbers: the lines A, empty and B
// fill slots 0, 1 and 2. A final line feed adds no slot.
void SplitOptions(std::string_view text, PollRecord& record) {
    size_t slot = 0;
    while (!text.empty() && slot < kMaxOptions) {
        const size_t lf = text.find('\n');
        const std::string_view piece = text.substr(0, lf);
        record.options[slot++].text = std::string(piece.substr(0, kOptionTextMax));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
}

}  // namespace

std::optional<DecodedDetails> DecodePollDetails(std::span<const uint8_t> packet) {
    if (packet.size() < kDetailsFixed) return std::nullopt;
    const uint8_t* p = packet.data();
    DecodedDetails out{GetLE32(p + 8), {}};
    PollRecord& r = out.record;
    const uint8_t* b = p + 32;
    r.choiceType = I32(b);
    r.startTime = I64(b + 8);
    r.endTime = I64(b + 16);
    r.creatorId = I32(b + 24);
    r.resultsExtra = I32(b + 32);
    // Clamped because the number comes from the packet while options has 32 slots: 40 becomes 32
    // and -1 becomes 0.
    r.optionCount = std::clamp(I32(b + 40), 0, kMaxOptions);
    r.finished = b[44];
    r.votingStatus = I32(b + 48);
    r.meetingId = I32(b + 52);

    const std::span<const uint8_t> area = packet.subspan(kDetailsFixed);
    const int32_t subjectStart = I32(p + 16), descriptionStart = I32(p + 20);
    const int32_t optionsStart = I32(p + 24), optionsEnd = I32(p + 28);
    // Each text ends where the next begins, in the order description, subject, options.
    // BuildLaunch puts the subject before the description instead.
    r.description = Slice(area, descriptionStart, subjectStart, kDescriptionMax);
    r.subject = Slice(area, subjectStart, optionsStart, kSubjectMax);
    SplitOptions(Slice(area, optionsStart, optionsEnd, area.size()), r);
    return out;
}

std::optional<PollResultsFields> ReadPollResults(std::span<const uint8_t> packet) {
    ByteReader in(packet.data(), packet.size());
    in.Skip(12);
    PollResultsFields f;
    f.pollId = in.LE32();
    const uint32_t count = in.LE32();
    f.resultsExtra = static_cast<int32_t>(in.LE32());
    f.votingStatus = static_cast<int32_t>(in.LE32());
    f.finished = in.U8();
    in.Skip(3);
    if (!in.Ok()) return std::nullopt;
    // The bytes present limit the stated count: with a count of 5 and 14 bytes left, three whole
    // counts are taken.
    const size_t held = std::min<size_t>({count, in.Remaining() / 4, kMaxOptions});
    f.counts = packet.subspan(in.Position(), held * 4);
    return f;
}

void ApplyResults(PollRecord& record, const PollResultsFields& results) {
    record.votingStatus = results.votingStatus;
    record.finished = results.finished;
    record.resultsExtra = results.resultsExtra;
    // Options beyond the received counts keep the votes they had.
    const size_t n = std::min<size_t>(results.counts.size() / 4, kMaxOptions);
    for (size_t i = 0; i < n; ++i) record.options[i].votes = GetLE32(results.counts.data() + 4 * i);
}

std::string FormatPollTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
    return std::string(buffer, n);
}

// Any non-zero status refuses, including 3, which ListedAsVoted treats as not voted; finished
// refuses only at exactly 1.
const char* VoteRefusal(const PollRecord& record) {
    if (record.votingStatus != 0) return "Already Poll";
    if (record.finished == 1) return "Finished";
    return nullptr;
}

bool MayDelete(const PollRecord& record, int32_t ownUser, bool isChair) {
    return isChair || record.creatorId == ownUser;
}

}  // namespace ballot
