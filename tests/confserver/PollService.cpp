/*
 * Decodes one little-endian poll packet at a time, updates the polls held in memory and builds the
 * replies. OnPacket compares the stated length with the real one, then switches on the type word;
 * types 1 to 6 check their own minimum size before reading further, and a dropped packet leaves
 * the polls as they were. Details and Results only encode a poll that OnPacket has already found.
 * No timer ends a poll: its end is compared with the caller's now on each request. There is no
 * lock, so calls must not overlap.
 */
#include "PollService.h"

#include <algorithm>
#include <cstring>

namespace confsrv {
namespace {

constexpr int64_t kDaySeconds = 86400;

// Assembles the word byte by byte, so p needs no alignment; callers must have checked that four
// bytes are there.
uint32_t Rd(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Grows the buffer with zeros when the word lies past its end, so writing at 32 into a 32-byte
// packet appends. The list and result packets are built this way.
void Wr(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void Wr64(std::vector<uint8_t>& b, size_t at, int64_t v) {
    Wr(b, at, uint32_t(uint64_t(v)));
    Wr(b, at + 4, uint32_t(uint64_t(v) >> 32));
}
// A fixed 32-byte packet; words not set here stay zero.
std::vector<uint8_t> Short(uint32_t type, uint32_t at8, uint32_t at12) {
    std::vector<uint8_t> b(32, 0);
    Wr(b, 0, type);
    Wr(b, 4, 32);
    Wr(b, 8, at8);
    Wr(b, 12, at12);
    return b;
}

}  // namespace

std::vector<PollService::Reply> PollService::OnPacket(const Sender& from, const uint8_t* data, size_t length,
                                                      int64_t now, std::string* log) {
    std::vector<Reply> out;
    // Returns a copy of out, which is empty at each call because replies are added only just
    // before a return.
    auto drop = [&](const std::string& why) {
        if (log) *log = "poll packet dropped: " + why;
        return out;
    };
    // The size test comes first because the length word occupies bytes 4 to 7.
    if (length < 12 || Rd(data + 4) != length) return drop("length");
    const uint32_t type = Rd(data);
    switch (type) {
        case 1: {  // launch
            if (length < 40) return drop("short launch");
            const uint32_t n = Rd(data + 12);
            const uint32_t subject = Rd(data + 16), description = Rd(data + 20), options = Rd(data + 24);
            const uint32_t days = Rd(data + 32);
            const size_t var = length - 40;
            // Offsets count from byte 40. Bounding n first keeps 4 * n from wrapping, and the
            // ascending order keeps the lengths below from going negative. With n = 1, subject
            // "s", no description and options "a\nb\n", var is 9 and the offsets are 4, 5 and 5.
            if (n > var / 4 || subject != 4 * n || description < subject || options < description ||
                options > var)
                return drop("launch offsets");
            if (days < 1 || days > 1000) return drop("launch days");
            const char* text = reinterpret_cast<const char*>(data + 40);
            Poll p;
            p.meeting = from.meeting;
            p.creator = from.user;
            p.multiple = data[28] == 1;
            p.start = now;
            p.end = now + int64_t(days) * kDaySeconds;
            p.subject.assign(text + subject, description - subject);
            p.description.assign(text + description, options - description);
            std::string rest(text + options, var - options);
            // The last newline is optional: "a\nb" and "a\nb\n" both give two options. An empty
            // line between others counts as an option.
            for (size_t at = 0; at < rest.size();) {
                size_t lf = rest.find('\n', at);
                if (lf == std::string::npos) lf = rest.size();
                p.options.push_back(rest.substr(at, lf - at));
                at = lf + 1;
            }
            if (p.options.size() < 2 || p.options.size() > 32) return drop("option count");
            p.votes.assign(p.options.size(), 0);
            // Only an accepted launch uses up an id, and deleting a poll does not free its id.
            const uint32_t id = nextId_++;
            polls_[id] = std::move(p);
            out.push_back({0, Short(1, from.user, id)});
            return out;
        }
        case 2: {  // vote
            if (length < 32) return drop("short vote");
            const uint32_t id = Rd(data + 12), k = Rd(data + 16);
            auto it = polls_.find(id);
            if (it == polls_.end()) return drop("vote for an unknown poll");
            Poll& p = it->second;
            if (p.meeting != from.meeting) return drop("vote from outside the poll's meeting");
            // The end itself is already too late. This test precedes the one for a second vote, so
            // a late repeat gets the time error too.
            if (now >= p.end) {
                out.push_back({from.user, Short(7, id, 0)});
                return out;
            }
            if (p.voters.count(from.user)) return drop("second vote");
            // A 40-byte packet has room for (40 - 32) / 4 = 2 choices; a single-choice poll takes
            // exactly one.
            if (k == 0 || k > (length - 32) / 4 || (!p.multiple && k != 1)) return drop("vote count");
            std::set<uint32_t> chosen;
            for (uint32_t i = 0; i < k; ++i) {
                const uint32_t option = Rd(data + 32 + 4 * i);
                // A failed insert means the option was named twice. Counting waits until the whole
                // ballot has passed, so a bad one adds nothing.
                if (option >= p.options.size() || !chosen.insert(option).second) return drop("vote option");
            }
            for (uint32_t option : chosen) ++p.votes[option];
            p.voters.insert(from.user);
            out.push_back({0, Short(2, from.user, id)});
            return out;
        }
        case 3: {  // list
            if (length < 40) return drop("short list request");
            std::vector<uint8_t> b(32, 0);
            Wr(b, 0, 3);
            uint32_t count = 0;
            // Asking about another meeting gives an empty list, not a drop. Ids come out
            // ascending, in map order.
            for (const auto& [id, p] : polls_)
                if (p.meeting == from.meeting && Rd(data + 36) == from.meeting) Wr(b, 32 + 4 * count++, id);
            Wr(b, 16, count);
            Wr(b, 4, uint32_t(b.size()));
            out.push_back({from.user, b});
            return out;
        }
        case 4: {  // delete
            if (length < 32) return drop("short delete");
            auto it = polls_.find(Rd(data + 12));
            if (it == polls_.end() || it->second.meeting != from.meeting)
                return drop("delete of an unknown poll");
            if (it->second.creator != from.user && !from.chairman)
                return drop("delete by neither creator nor chair");
            polls_.erase(it);
            // Success returns no replies, just as a drop does; only a drop writes the log.
            return out;
        }
        case 5:
        case 6: {  // details, results
            if (length < 32) return drop("short request");
            const uint32_t id = Rd(data + 12);
            auto it = polls_.find(id);
            if (it == polls_.end() || it->second.meeting != from.meeting) return drop("unknown poll");
            out.push_back({from.user, type == 5 ? Details(id, it->second, from.user, now)
                                                : Results(id, it->second, from.user, now)});
            return out;
        }
        default:
            return drop("type " + std::to_string(type));
    }
}

std::vector<uint8_t> PollService::Details(uint32_t id, const Poll& p, uint32_t user, int64_t now) const {
    std::string options;
    for (const std::string& o : p.options) options += o + '\n';
    std::vector<uint8_t> b(88, 0);
    Wr(b, 0, 5);
    Wr(b, 8, id);
    // Text area: description, subject, options.
    const uint32_t ld = uint32_t(p.description.size()), ls = uint32_t(p.subject.size());
    // Offsets count from byte 88. For an empty description, subject "s" and options "a\nb\n", the
    // subject starts at 0, the options at 1, and the text ends at 5.
    Wr(b, 20, 0);
    Wr(b, 16, ld);
    Wr(b, 24, ld + ls);
    Wr(b, 28, ld + ls + uint32_t(options.size()));
    Wr(b, 32, p.multiple ? 1 : 0);
    Wr64(b, 40, p.start);
    Wr64(b, 48, p.end);
    Wr(b, 56, p.creator);
    Wr(b, 72, uint32_t(p.options.size()));
    b[76] = now >= p.end ? 1 : 0;
    Wr(b, 80, p.voters.count(user) ? 1 : 0);
    Wr(b, 84, p.meeting);
    for (const std::string* t : {&p.description, &p.subject, static_cast<const std::string*>(&options)})
        b.insert(b.end(), t->begin(), t->end());
    Wr(b, 4, uint32_t(b.size()));
    return b;
}

// One count per option in launch order from byte 32, so three options make 44 bytes. Counts are
// given while the poll is still open too.
std::vector<uint8_t> PollService::Results(uint32_t id, const Poll& p, uint32_t user, int64_t now) const {
    std::vector<uint8_t> b(32, 0);
    Wr(b, 0, 6);
    Wr(b, 12, id);
    Wr(b, 16, uint32_t(p.votes.size()));
    Wr(b, 24, p.voters.count(user) ? 1 : 0);
    b[28] = now >= p.end ? 1 : 0;
    for (size_t i = 0; i < p.votes.size(); ++i) Wr(b, 32 + 4 * i, p.votes[i]);
    Wr(b, 4, uint32_t(b.size()));
    return b;
}

}  // namespace confsrv
