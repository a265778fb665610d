// The test server's poll service: counting, the one-ballot rule, members only, the end of a poll.
#include <gtest/gtest.h>

#include "PollService.h"

namespace confsrv {
namespace {

using Bytes = std::vector<uint8_t>;

// Grows the buffer as needed, which lets Vote append each choice by writing at b.size().
void W(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t R(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
// Must run last, since the service drops a packet whose length word differs from its size.
Bytes Sealed(Bytes b) {
    W(b, 4, uint32_t(b.size()));
    return b;
}
// Bytes 40 to 43 hold the one id announced at offset 12, so the text starts at offset 4 of the
// variable area: "s" fills 4 to 5, and the options run from 5 to the end.
Bytes Launch(uint32_t user, bool multiple, uint32_t days, const std::string& options) {
    Bytes b(44, 0);
    W(b, 0, 1);
    W(b, 8, user);
    W(b, 12, 1);
    W(b, 16, 4);
    W(b, 20, 5);  // subject "s", no description
    W(b, 24, 5);
    b[28] = multiple;
    W(b, 32, days);
    W(b, 40, user);
    b.push_back('s');
    b.insert(b.end(), options.begin(), options.end());
    return Sealed(b);
}
Bytes Vote(uint32_t user, uint32_t poll, std::vector<uint32_t> chosen) {
    Bytes b(32, 0);
    W(b, 0, 2);
    W(b, 8, user);
    W(b, 12, poll);
    W(b, 16, uint32_t(chosen.size()));
    for (uint32_t c : chosen) W(b, b.size(), c);
    return Sealed(b);
}
// Serves types 4, 5 and 6, which all take the poll id at offset 12.
Bytes Ask(uint32_t type, uint32_t user, uint32_t poll) {
    Bytes b(32, 0);
    W(b, 0, type);
    W(b, 8, user);
    W(b, 12, poll);
    return Sealed(b);
}

class PollServiceTest : public ::testing::Test {
protected:
    // Clearing the log first ties its text to this packet alone. The default time of 1000 is also
    // the start of the launched polls.
    std::vector<PollService::Reply> Send(PollService::Sender from, const Bytes& b, int64_t now = 1000) {
        log_.clear();
        return service_.OnPacket(from, b.data(), b.size(), now, &log_);
    }
    // Gives an empty vector when there is no reply, so a comparison with expected counts fails
    // without reading a missing packet.
    std::vector<uint32_t> Counts(uint32_t poll, uint32_t user = 1) {
        auto r = Send({user, 5, false}, Ask(6, user, poll));
        std::vector<uint32_t> out;
        if (r.size() != 1) return out;
        for (uint32_t i = 0; i < R(r[0].packet, 16); ++i) out.push_back(R(r[0].packet, 32 + 4 * i));
        return out;
    }
    PollService service_;
    std::string log_;
    const PollService::Sender alice_{1, 5, true}, bob_{2, 5, false}, carol_{3, 5, false};
};

TEST_F(PollServiceTest, VotesAreCountedOncePerMemberUntilTheEnd) {
    auto launched = Send(bob_, Launch(2, false, 1, "yes\nno\nmaybe\n"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].to, 0u);  // every member hears of it
    const uint32_t poll = R(launched[0].packet, 12);
    EXPECT_EQ(Counts(poll), (std::vector<uint32_t>{0, 0, 0}));  // zero votes

    EXPECT_EQ(Send(alice_, Vote(1, poll, {0})).size(), 1u);
    EXPECT_EQ(Send(bob_, Vote(2, poll, {1})).size(), 1u);
    EXPECT_EQ(Counts(poll), (std::vector<uint32_t>{1, 1, 0}));  // a tie

    // A second ballot, two options in a single-choice poll, an option out of range, a member of another
    // meeting: none counts.
    EXPECT_TRUE(Send(alice_, Vote(1, poll, {1})).empty());
    // The log shows which check refused the ballot; an empty reply alone would not.
    EXPECT_NE(log_.find("second vote"), std::string::npos);
    EXPECT_TRUE(Send(carol_, Vote(3, poll, {0, 1})).empty());
    // Options are numbered from 0, so 3 is the first number past "maybe".
    EXPECT_TRUE(Send(carol_, Vote(3, poll, {3})).empty());
    // This sender is in meeting 6, while the poll belongs to meeting 5.
    EXPECT_TRUE(Send({4, 6, false}, Vote(4, poll, {0})).empty());
    EXPECT_NE(log_.find("outside"), std::string::npos);
    EXPECT_EQ(Counts(poll), (std::vector<uint32_t>{1, 1, 0}));

    // After the end: the time error, to the voter only.
    auto late = Send(carol_, Vote(3, poll, {2}), 1000 + 86400);
    // The poll runs from 1000 to 87400, and this vote comes exactly at 87400, the first second
    // that is too late.
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].to, 3u);
    EXPECT_EQ(R(late[0].packet, 0), 7u);
    EXPECT_EQ(R(late[0].packet, 8), poll);
    // Asked at time 1000 again, which works because the service keeps no clock of its own.
    EXPECT_EQ(Counts(poll), (std::vector<uint32_t>{1, 1, 0}));
}

TEST_F(PollServiceTest, DetailsResultsListAndDelete) {
    const uint32_t poll = R(Send(bob_, Launch(2, true, 3, "a\nb\n"))[0].packet, 12);
    Send(alice_, Vote(1, poll, {0, 1}));
    auto details = Send(alice_, Ask(5, 1, poll));
    ASSERT_EQ(details.size(), 1u);
    const Bytes& d = details[0].packet;
    EXPECT_EQ(R(d, 4), d.size());
    EXPECT_EQ(R(d, 8), poll);
    EXPECT_EQ(R(d, 32), 1u);  // several choices
    EXPECT_EQ(R(d, 56), 2u);  // creator
    EXPECT_EQ(R(d, 72), 2u);  // options
    EXPECT_EQ(R(d, 80), 1u);  // alice has voted
    // The description is empty and the subject has one byte, so the options lie at 1 to 5 of the
    // text that starts at byte 88.
    EXPECT_EQ(std::string(d.begin() + 88 + R(d, 24), d.begin() + 88 + R(d, 28)), "a\nb\n");

    Bytes list(40, 0);
    W(list, 0, 3);
    // The meeting asked about has to be the sender's own for any poll to be listed.
    W(list, 36, 5);
    auto listed = Send(carol_, Sealed(list));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(R(listed[0].packet, 16), 1u);
    EXPECT_EQ(R(listed[0].packet, 32), poll);

    // The packet names user 2, the creator, but the service goes by the Sender, who is user 3
    // here.
    EXPECT_TRUE(Send(carol_, Ask(4, 2, poll)).empty());  // neither creator nor chair
    EXPECT_EQ(service_.PollCount(), 1u);
    Send(alice_, Ask(4, 2, poll));  // the chair
    EXPECT_EQ(service_.PollCount(), 0u);
}

TEST_F(PollServiceTest, MalformedPacketsAreDropped) {
    Bytes wrongLength = Launch(2, false, 1, "a\nb\n");
    W(wrongLength, 4, 7);
    // In turn: a false length, zero days, a single option, type 0, and a vote for a poll that does
    // not exist.
    for (const Bytes& b : {wrongLength, Launch(2, false, 0, "a\nb\n"), Launch(2, false, 1, "only\n"),
                           Sealed(Bytes(12, 0)), Vote(1, 99, {0})}) {
        EXPECT_TRUE(Send(alice_, b).empty());
        EXPECT_FALSE(log_.empty());
    }
    Bytes badOffsets = Launch(2, false, 1, "a\nb\n");
    // The packet has 49 bytes, so its variable area has 9. Offset 900 keeps the ascending order
    // and fails only against that size.
    W(badOffsets, 24, 900);
    EXPECT_TRUE(Send(alice_, badOffsets).empty());
    // No launch here was stored, because each was refused before the poll entered the map.
    EXPECT_EQ(service_.PollCount(), 0u);
}

}  // namespace
}  // namespace confsrv
