// The poll packets, the store, the pie plan and the dialogs' rules, without windows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "LaunchRules.h"
#include "PieChart.h"
#include "PollClientCore.h"
#include "PollFixtures.h"
#include "UiTexts.h"
#include "sys/Paths.h"

using namespace ballot;
using namespace polltest;

namespace {

// The user id given to the core in SetUp. Receive passes it by default, so packets count as the
// client's own unless a test names another id, and it is expected at +8 of the requests.
constexpr int kOwn = 30;

// The 32-byte request expected from the client. Everything from +16 on stays zero, so comparing
// whole packets also checks that the client leaves those bytes zero.
Bytes Request(uint32_t type, uint32_t at8, uint32_t at12) {
    Bytes b(32, 0);
    Put32(b, 0, type);
    Put32(b, 4, 32);
    Put32(b, 8, at8);
    Put32(b, 12, at12);
    return b;
}

// The protocol half over a target that handles posted packets at once, with its sends and notices in
// one log.
class PollCoreTest : public ::testing::Test, public PollNotices {
protected:
    // Sent() is one list for the whole process, so it is emptied first; otherwise packets of an
    // earlier test would be counted here. The send function and the user are set before a test
    // sends or receives anything.
    void SetUp() override {
        Sent().clear();
        target_ = plat::ui::CreateDirectTarget();
        core_.Attach(target_, this);
        core_.SetSendFunc(&CaptureSend);
        core_.SetUser(kOwn, false);
    }
    void TearDown() override { plat::ui::DestroyTarget(target_); }
    void OnPollResult(uint32_t pollId) override { notices_.push_back("result " + std::to_string(pollId)); }
    // Keeps the number of packets sent at the moment of the notice, which proves the order: a
    // request sent first gives "after 1", a notice given first would read "after 0".
    void OnTimeError() override { notices_.push_back("time error after " + std::to_string(Sent().size())); }

    // Passes the real size of the vector, so a test can make the packet's own length field
    // disagree with it.
    int Receive(const Bytes& b, int user = kOwn) {
        return core_.OnReceive(b.data(), static_cast<unsigned>(b.size()), user);
    }

    plat::ui::Hwnd target_;
    PollClientCore core_;
    std::vector<std::string> notices_;
};

// Entering a meeting sends a list request of its own, so the capture is emptied again before the
// launch. The 51 bytes are 44 before the text, 3 for "abc" and 4 for "x\ny\n"; the participant's
// id takes the last four bytes before the text.
TEST_F(PollCoreTest, LaunchExampleHasItsLengthOffsetsAndTexts) {
    core_.EnterMeeting(77);
    Sent().clear();
    LaunchFields f;
    f.participants = {kOwn};
    f.subject = "abc";
    f.options = "x\ny\n";
    f.multipleChoice = true;
    f.validDays = 1000;
    core_.SendLaunch(f);
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes& p = Sent()[0];
    ASSERT_EQ(p.size(), 51u);
    const uint32_t fixed[] = {1, 51, kOwn, 1, 4, 7, 7};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Get32(p, 4 * i), fixed[i]) << "field at +" << 4 * i;
    EXPECT_EQ(Get32(p, 28), 1u);  // the flag byte and three zero bytes
    EXPECT_EQ(Get32(p, 32), 1000u);
    EXPECT_EQ(Get32(p, 36), 77u);
    EXPECT_EQ(Get32(p, 40), uint32_t(kOwn));
    EXPECT_EQ(std::string(p.begin() + 44, p.end()), "abcx\ny\n");
}

// Four calls after which three packets are expected, in call order: the list request from entering
// the meeting, one vote and one delete. The empty vote in between leaves no trace.
TEST_F(PollCoreTest, RequestsFollowTheirTables) {
    core_.EnterMeeting(5);
    const int32_t chosen[] = {0, 2};
    core_.SendVote(9, chosen);
    core_.SendVote(9, {});  // nothing chosen: nothing sent
    core_.SendDelete(12, 9);
    Bytes list(40, 0);
    Put32(list, 0, 3);
    Put32(list, 4, 40);
    Put32(list, 8, kOwn);
    Put32(list, 36, 5);
    Bytes vote(40, 0);
    // A vote has 32 fixed bytes and four for each chosen option, so two choices make 40. The count
    // stands at +16 and the zero-based option numbers 0 and 2 follow from +32.
    for (auto [at, v] : {std::pair{0, 2}, {4, 40}, {8, kOwn}, {12, 9}, {16, 2}, {32, 0}, {36, 2}})
        Put32(vote, at, v);
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent()[0], list);
    EXPECT_EQ(Sent()[1], vote);
    EXPECT_EQ(Sent()[2], Request(4, 12, 9));  // the creator's id, not the sender's
}

// A good packet goes first and sends one request. The count is still 1 at the end, so neither the
// refused packets (-1) nor the accepted ones without a follow-up (0) sent anything.
TEST_F(PollCoreTest, PacketsAreCheckedBeforeTheyAreHandled) {
    EXPECT_EQ(Receive(Notice(1, 0, 9)), 0);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Request(5, kOwn, 9));

    // Each bad packet breaks a different rule: this one claims 31 bytes but has 32, the next is
    // too long although its length field agrees, and the third agrees with its 8 bytes but is too
    // short.
    Bytes shortLength = Notice(1, 0, 9);
    Put32(shortLength, 4, 31);
    Bytes tooLong(1025, 0);
    Put32(tooLong, 0, 1);
    Seal(tooLong);
    Bytes noHeader = {1, 0, 0, 0, 8, 0, 0, 0};
    EXPECT_EQ(Receive(shortLength), -1);
    EXPECT_EQ(Receive(tooLong), -1);
    EXPECT_EQ(Receive(noHeader), -1);
    EXPECT_EQ(Receive(Notice(1, 0, 9), kOwn + 1), -1);  // another user's packet
    EXPECT_EQ(Receive(Notice(4, 0, 9)), 0);             // accepted, and nothing follows
    EXPECT_EQ(Receive(Notice(99, 0, 9)), 0);
    EXPECT_EQ(core_.OnReceive(nullptr, 32, kOwn), -1);
    EXPECT_EQ(Sent().size(), 1u);
}

// A type 2 notice leads to a request for results (6), and a poll list to one request for details
// (5) per id it holds. That makes 1 + 3 + 2 = 6 packets.
TEST_F(PollCoreTest, EachNoticeSendsItsFollowUp) {
    Receive(Notice(2, 0, 4));
    Receive(PollList({4, 7, 9}));
    Bytes cut = PollList({1, 2, 3});
    cut.resize(cut.size() - 4);  // the count says 3, the packet holds 2
    // Sealing again makes the length field right, so the packet passes the length check and just
    // its count is wrong. The ids that are present, 1 and 2, are still requested.
    Seal(cut);
    Receive(cut);
    const std::vector<Bytes> expected = {Request(6, kOwn, 4), Request(5, kOwn, 4), Request(5, kOwn, 7),
                                         Request(5, kOwn, 9), Request(5, kOwn, 1), Request(5, kOwn, 2)};
    EXPECT_EQ(Sent(), expected);
}

TEST_F(PollCoreTest, DetailsThenResultsFillTheStoreAndNotifyTheWindow) {
    Details d;
    d.pollId = 8;
    d.optionCount = 2;
    d.meeting = 3;
    d.subject = "sub";
    d.options = "a\nb\n";
    // Results for an unknown poll are dropped: they create no record and raise no notice. The
    // details that follow create the record and ask for the results again.
    Receive(PollResults(8, {1, 1}));  // not in the store yet: nothing
    EXPECT_TRUE(notices_.empty());
    Receive(PollDetails(d));
    ASSERT_EQ(core_.Store().count(8), 1u);
    EXPECT_EQ(Sent().back(), Request(6, kOwn, 8));
    // Two counts, then the voting status, the finished flag and the extra value. The single
    // "result 8" in the log belongs to this packet, as the early one gave none.
    Receive(PollResults(8, {3, 5}, 1, 1, 42));
    const PollRecord& r = core_.Store().at(8);
    EXPECT_EQ(r.options[0].votes, 3u);
    EXPECT_EQ(r.options[1].votes, 5u);
    EXPECT_EQ(r.votingStatus, 1);
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.resultsExtra, 42);
    EXPECT_EQ(notices_, std::vector<std::string>{"result 8"});

    // A second definition replaces the whole record: its votes are zero until the next results.
    Receive(PollDetails(d));
    EXPECT_EQ(core_.Store().at(8).options[0].votes, 0u);
    EXPECT_EQ(core_.Store().at(8).votingStatus, 0);

    // Counts for 40 options update 32 at most.
    d.optionCount = 40;
    // The definition claims 40 options but carries two texts; the record's count is cut to 32, the
    // number it can hold.
    Receive(PollDetails(d));
    EXPECT_EQ(core_.Store().at(8).optionCount, 32);
    std::vector<uint32_t> forty(40, 7);
    Receive(PollResults(8, forty));
    EXPECT_EQ(core_.Store().at(8).options[31].votes, 7u);

    // Entering another meeting empties the store and asks for the new meeting's list (type 3), so
    // polls of the old meeting do not stay behind.
    core_.EnterMeeting(4);
    EXPECT_TRUE(core_.Store().empty());
    EXPECT_EQ(Get32(Sent().back(), 0), 3u);
}

// The poll id of a time error stands at +8, unlike the notices above, which carry theirs at +12.
TEST_F(PollCoreTest, TimeErrorAsksForResultsBeforeTheNotice) {
    Receive(Notice(7, 5, 0));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], Request(6, kOwn, 5));
    EXPECT_EQ(notices_, std::vector<std::string>{"time error after 1"});
}

TEST(PollDetailsTest, TextsComeFromTheirOffsets) {
    Bytes b = PollDetails({});
    b.resize(88);
    const std::string area = "descrsubopt1\nopt2\n";
    b.insert(b.end(), area.begin(), area.end());
    // Offsets count from the start of the text area at +88. The description is 0 to 5, the subject
    // 5 to 8 and the options 8 to 18. The description's start is at +20, after the subject's start
    // at +16.
    for (auto [at, v] : {std::pair{20, 0}, {16, 5}, {24, 8}, {28, 18}}) Put32(b, at, v);
    Put32(b, 72, 2);
    auto d = DecodePollDetails(Seal(b));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->record.description, "descr");
    EXPECT_EQ(d->record.subject, "sub");
    EXPECT_EQ(d->record.options[0].text, "opt1");
    EXPECT_EQ(d->record.options[1].text, "opt2");
    EXPECT_EQ(d->record.options[2].text, "");
}

TEST(PollDetailsTest, BadOffsetsAndLongTextsAreContained) {
    Details d;
    d.subject = std::string(60, 's');
    // The option count is left at 0 here, and the option texts are still split and stored.
    d.options = "a\nb";  // the piece after the last line feed is an option too
    auto ok = DecodePollDetails(PollDetails(d));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->record.subject.size(), kSubjectMax);
    EXPECT_EQ(ok->record.options[0].text, "a");
    EXPECT_EQ(ok->record.options[1].text, "b");

    // The offsets are listed in the order of the text area, not in the order of the packet's
    // fields.
    struct Case {
        int32_t descStart, subjectStart, optionsStart, optionsEnd;
        const char* description;
        const char* subject;
    };
    // Decreasing, negative and past-the-end offsets over a 4-byte area give empty texts, and nothing is
    // read outside the packet (sanitizer builds check the reads).
    for (Case c : {Case{5, 2, 1, 0, "", ""}, Case{-4, -1, -1, 3, "", ""}, Case{0, 2, 4, 5000, "xx", "xx"},
                   Case{0, 1000, 2000, 3000, "", ""}}) {
        Bytes b = PollDetails({});
        // Each text ends where the next one starts. With 0, 2, 4, 5000 the description and subject
        // get two characters each, and the options start at the area's end. With 0, 1000 the
        // description is empty rather than cut to the four characters there are.
        b.insert(b.end(), 4, 'x');
        Put32(b, 20, static_cast<uint32_t>(c.descStart));
        Put32(b, 16, static_cast<uint32_t>(c.subjectStart));
        Put32(b, 24, static_cast<uint32_t>(c.optionsStart));
        Put32(b, 28, static_cast<uint32_t>(c.optionsEnd));
        auto r = DecodePollDetails(Seal(b));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->record.description, c.description) << c.descStart;
        EXPECT_EQ(r->record.subject, c.subject) << c.descStart;
        EXPECT_EQ(r->record.options[0].text, "") << c.descStart;
    }
    // One byte less than the 88 fixed bytes gives no record at all, whereas bad offsets give a
    // record with empty texts.
    Bytes shortPacket(87, 0);
    EXPECT_FALSE(DecodePollDetails(shortPacket));
}

// The list and the vote check read the status differently: status 3 is not listed as voted, yet it
// refuses a vote. A null refusal means that voting is allowed.
TEST(PollRecordTest, DisplayRules) {
    PollRecord r;
    r.votingStatus = 3;
    EXPECT_FALSE(r.ListedAsVoted());
    EXPECT_STREQ(VoteRefusal(r), "Already Poll");
    r.votingStatus = 0;
    r.finished = 1;
    EXPECT_STREQ(VoteRefusal(r), "Finished");
    r.finished = 2;  // listed as finished, yet only 1 refuses a vote
    EXPECT_EQ(VoteRefusal(r), nullptr);
    r.creatorId = 12;
    EXPECT_FALSE(MayDelete(r, 30, false));
    EXPECT_TRUE(MayDelete(r, 30, true));
    EXPECT_TRUE(MayDelete(r, 12, false));
    // Multiple choice is not a comparison of the whole value with 1, since 0x101 counts as well.
    r.choiceType = 0x101;
    EXPECT_TRUE(r.MultipleChoice());
    EXPECT_EQ(FormatPollTime(0).size(), 16u);
}

TEST(PieChartTest, EqualVotesGiveEqualLabelledSlices) {
    const uint32_t votes[] = {1, 1, 1};
    PiePlan p = PlanPie(votes);
    ASSERT_EQ(p.slices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(p.slices[i].start, 120.0f * i);
        EXPECT_FLOAT_EQ(p.slices[i].end, 120.0f * (i + 1));
        EXPECT_EQ(p.slices[i].colour, i);
        EXPECT_EQ(p.slices[i].label, "33.33%");
    }
    EXPECT_FALSE(p.noVotes);
    // Legend rows start at 5 and are 28 apart, so the third is at 5 + 2 * 28 = 61.
    EXPECT_EQ(p.legend[2].y, 61);
}

TEST(PieChartTest, ZeroOptionsHaveALegendRowButNoSlice) {
    const uint32_t votes[] = {2, 0, 1};
    PiePlan p = PlanPie(votes);
    // Slices skip the option without votes, so a slice's position in the list is not its option
    // number; option holds that. Two of three votes give 240 degrees.
    ASSERT_EQ(p.slices.size(), 2u);
    EXPECT_EQ(p.slices[0].option, 0);
    EXPECT_FLOAT_EQ(p.slices[0].end, 240.0f);
    EXPECT_EQ(p.slices[1].option, 2);
    EXPECT_FLOAT_EQ(p.slices[1].end, 360.0f);
    EXPECT_EQ(p.legend.size(), 3u);

    // The last option without votes: nothing is stretched to close the disc.
    const uint32_t seven[] = {1, 1, 1, 1, 1, 1, 1, 0};
    // 360 / 7 is 51.4, and each slice gets 51 whole degrees, so the seventh ends at 7 * 51 = 357
    // and three degrees stay open.
    p = PlanPie(seven);
    ASSERT_EQ(p.slices.size(), 7u);
    EXPECT_FLOAT_EQ(p.slices.back().end, 357.0f);

    // Small slices carry no label: 17 degrees or less.
    const uint32_t small[] = {1, 20};
    // One vote of 21 is 17.1 degrees, which becomes 17 and so just misses a label.
    p = PlanPie(small);
    EXPECT_FALSE(p.slices[0].hasLabel);
    EXPECT_TRUE(p.slices[1].hasLabel);
}

TEST(PieChartTest, NoVotesGiveAFullDiscAndColoursWrap) {
    const uint32_t none[] = {0, 0};
    PiePlan p = PlanPie(none);
    EXPECT_TRUE(p.noVotes);
    ASSERT_EQ(p.slices.size(), 1u);
    EXPECT_EQ(p.slices[0].colour, kNoVotesColour);
    EXPECT_EQ(p.legend.size(), 2u);
    EXPECT_TRUE(PlanPie({}).noVotes);

    std::vector<uint32_t> many(13, 1);
    p = PlanPie(many);
    // The palette repeats after 11 colours, so option 11 takes colour 0 again.
    EXPECT_EQ(p.legend[11].colour, 0);
    EXPECT_EQ(p.legend[12].colour, 1);
    // Counts near the top of the range neither overflow nor exceed the disc.
    const uint32_t huge[] = {0xFFFFFFF0u, 0xFFFFFFF0u};
    // The two counts add up to more than 32 bits hold. A total cut to 32 bits would make each
    // option look like almost the whole disc instead of half.
    p = PlanPie(huge);
    ASSERT_EQ(p.slices.size(), 2u);
    EXPECT_FLOAT_EQ(p.slices[0].end, 180.0f);
    // Angles start at the top and run counter-clockwise: 0 degrees is the upper rim and 90 the
    // left one.
    EXPECT_EQ(RimPoint(0.0f).y, 5);
    EXPECT_EQ(RimPoint(90.0f).x, 10);
}

// The checks return null when the input is allowed. CheckCanAddOption takes the count before
// adding, so 9 still leaves room for a tenth.
TEST(LaunchRulesTest, ValidationTable) {
    const std::vector<std::string> rows = {"Yes", "No"};
    EXPECT_EQ(CheckCanAddOption(9), nullptr);
    EXPECT_STREQ(CheckCanAddOption(10), "MAX_OPTION_COUNT");
    EXPECT_STREQ(CheckNewOption("", rows), "Option Empty");
    EXPECT_STREQ(CheckNewOption("Yes", rows), "Option Same");
    EXPECT_EQ(CheckNewOption("yes", rows), nullptr);  // case counts
    struct Case {
        const char* subject;
        long long days;
        size_t rows;
        const char* refusal;
    };
    for (Case c : {Case{"", 1, 2, "Subject Empty"}, Case{"s", 0, 2, "Valid Time Error"},
                   Case{"s", 1001, 2, "Valid Time Error"}, Case{"s", 1000, 1, "ListCtrl Error"},
                   Case{"s", 1000, 2, nullptr}, Case{"s", 1, 10, nullptr}}) {
        const char* got = CheckPublish(c.subject, c.days, c.rows);
        // A null refusal is turned into an empty text for the comparison, because a std::string
        // cannot be built from a null pointer.
        EXPECT_EQ(got ? std::string(got) : "", c.refusal ? std::string(c.refusal) : "")
            << c.subject << " " << c.days << " " << c.rows;
    }
    EXPECT_EQ(JoinOptions(rows), "Yes\nNo\n");
}

TEST(UiTextsTest, LookupsIgnoreCaseAndMissingTextsAreEmpty) {
    // fopen creates no folders, so the data folder has to exist first.
    std::filesystem::create_directories(plat::DataFolder());
    const std::string path = (plat::DataFolder() / "poll-lang.ini").string();
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("[poll dlg]\ncaption=Polls\nRun=Open\n[Other]\nDelete=No\n", f);
    std::fclose(f);
    UiTexts t;
    // The section and the keys differ in case from the file. Delete exists in another section
    // alone, so it must come back empty and not as "No".
    t.Load(path, "Poll Dlg", {"Caption", "run", "Delete"});
    EXPECT_EQ(t["Caption"], "Polls");
    EXPECT_EQ(t["run"], "Open");
    EXPECT_EQ(t["Delete"], "");
    EXPECT_EQ(t["never loaded"], "");
    // Loading again from a file that cannot be read drops the earlier texts instead of keeping
    // "Polls".
    t.Load("/nonexistent/lang.ini", "Poll Dlg", {"Caption"});
    EXPECT_EQ(t["Caption"], "");
}

TEST(UiTextsTest, WireTextsAreCutAtWholeCharacters) {
    // In the default code page (936) each of these characters takes two bytes.
    EXPECT_EQ(WireLength("投票"), 4u);
    // The first character fills two bytes and the second would need bytes three and four, so a
    // limit of three leaves one character.
    EXPECT_EQ(ToWireCut("投票ab", 3), ToWire("投"));
    EXPECT_EQ(FromWire(ToWire("投票ab")), "投票ab");
}

}  // namespace
