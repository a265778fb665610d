#pragma once
// One poll as the client knows it (from the server's PollDetails, updated by its PollResults), the
// decoder of PollDetails, and the display rules the window and dialogs apply to a record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace ballot {

inline constexpr int kMaxOptions = 32;
inline constexpr size_t kSubjectMax = 50;
inline constexpr size_t kDescriptionMax = 252;
inline constexpr size_t kOptionTextMax = 31;
// The poll block that travels unchanged at +32 of PollDetails.
inline constexpr size_t kPollBlockSize = 56;
inline constexpr size_t kDetailsFixed = 88;

struct PollOption {
    std::string text;  // code-page bytes, at most 31
    uint32_t votes = 0;
};

struct PollRecord {
    int32_t choiceType = 0;  // low byte 1: several options may be chosen
    int64_t startTime = 0;   // seconds since 1970 UTC
    int64_t endTime = 0;
    int32_t creatorId = 0;
    int32_t resultsExtra = 0;
    int32_t optionCount = 0;  // 0 to 32
    uint8_t finished = 0;
    int32_t votingStatus = 0;
    int32_t meetingId = 0;
    std::string subject;      // at most 50 bytes
    std::string description;  // at most 252 bytes
    std::array<PollOption, kMaxOptions> options;

    bool MultipleChoice() const { return (choiceType & 0xFF) == 1; }
    // Voting status as the list shows it: 0 and 3 count as not voted there.
    bool ListedAsVoted() const { return votingStatus != 0 && votingStatus != 3; }
};

// The poll store: poll id to record, iterated in ascending id order.
using PollStore = std::map<uint32_t, PollRecord>;

// Decodes a PollDetails packet (header included) into its poll id and record; nullopt when shorter than
// its fixed part. Offsets outside the text area or not increasing give empty texts.
struct DecodedDetails {
    uint32_t pollId;
    PollRecord record;
};
std::optional<DecodedDetails> DecodePollDetails(std::span<const uint8_t> packet);

// The fields PollResults carries.
struct PollResultsFields {
    uint32_t pollId = 0;
    int32_t resultsExtra = 0;
    int32_t votingStatus = 0;
    uint8_t finished = 0;
    std::span<const uint8_t> counts;  // raw int32 counts, as many whole ones as the packet holds
};
std::optional<PollResultsFields> ReadPollResults(std::span<const uint8_t> packet);
// Overwrites status, finished, extra and the votes of the first options (at most 32).
void ApplyResults(PollRecord& record, const PollResultsFields& results);

// Local time as "%Y-%m-%d %H:%M"; empty when it cannot be converted.
std::string FormatPollTime(int64_t seconds);

// Why a vote is refused (the key of its message), or null when it may go ahead.
const char* VoteRefusal(const PollRecord& record);
// The creator and the chair may delete a poll.
bool MayDelete(const PollRecord& record, int32_t ownUser, bool isChair);

}  // namespace ballot
