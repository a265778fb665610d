// The records of the login and meeting channels against the hand-written byte fixtures, and the version
// word.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProtocolFixtures.h"
#include "RecordingClient.h"
#include "protocol/LoginPacket.h"
#include "protocol/MeetingHeader.h"
#include "protocol/MeetingRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GoogleTest builds a new fixture object for each TEST_F, so every test starts with its own
// client; within one test the client keeps its state from step to step.
struct ClientFixture : ::testing::Test {
    // Records what would be sent; no connection is made.
    RecordingClient client{0x0100007F, 1, 1, nullptr, true};
};

using BuilderTest = ClientFixture;

// Runs each builder on one shared client and compares the single packet it records with a
// hand-written payload. The user id and password set by one case are still in the client when the
// next runs, so a new case must set whatever values it depends on.
TEST_F(BuilderTest, BuiltRecordsMatchTheHandWrittenFixtures) {
    struct Case {
        const char* fixture;
        uint32_t channel;
        std::function<void(RecordingClient&)> build;
    };
    // The body of the text message is taken from the fixture itself, so that case checks the 28
    // bytes in front of the body and that the body is copied unchanged.
    const Bytes text = FixturePayload("meeting_100.hex");
    const Case cases[] = {
        {"hello.hex", 2, [](RecordingClient& c) { c.SendHello(); }},
        {"login_2000.hex", 2,
         [](RecordingClient& c) {
             c.SetOwnUserId(1001);
             c.SetPassword("secret1");
             c.LoginById(ClientLoginDealer::MakeVersionWord("2.5", "pro"));
         }},
        {"login_2028.hex", 2,
         [](RecordingClient& c) {
             // Replaces the 1001 left in the shared client by the case before.
             c.SetOwnUserId(0);
             c.SetPassword("pw3");
             // 0x100000FA is the word MakeVersionWord yields for "2.5" and "pro": (1 << 28) + 250,
             // where 250 is 0xFA.
             c.LoginByName("carol", 0x100000FA);
         }},
        {"login_2008.hex", 2,
         [](RecordingClient& c) {
             c.SetOwnUserId(1001);
             c.SetPassword("secret1");  // a relay carries none
             EXPECT_TRUE(c.SendToUser(1002, "hi!", 3));
         }},
        {"meeting_100.hex", 1,
         [&](RecordingClient& c) {
             c.SendMeetingData(1, 1001, 1, static_cast<uint32_t>(text.size() - 28), text.data() + 28);
         }},
        {"meeting_1001.hex", 1,
         [](RecordingClient& c) {
             MeetingPlan plan = MeetingPlan::New();
             plan.SetMode(2);
             plan.SetLengthMinutes(60);
             plan.SetSpeakers({1001});
             plan.SetParticipators({1002, 1003});
             plan.SetFlags(MeetingPlan::kFlagNoRecording);
             plan.SetCodePage(936);
             c.CreateMeeting(1001, "Room", "pw", "Weekly", plan);
         }},
        {"meeting_1013.hex", 1, [](RecordingClient& c) { EXPECT_TRUE(c.EnterMeeting(7, 1001, "pw")); }},
        {"meeting_1035.hex", 1, [](RecordingClient& c) { c.SetMainVideo(7, 1001, 1002, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        c.build(client);
        // TakeSent has to empty the client's list as well as return it; otherwise the second case
        // would find two packets and fail the size check.
        const auto sent = client.TakeSent();
        // A fatal check, because sent[0] must not be read from an empty list. It ends the whole
        // test, so the cases after a failing one do not run.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].channel, c.channel);
        EXPECT_EQ(sent[0].priority, 1);
        // Compares whole vectors, so a wrong length, or a stray value in a byte that should be
        // zero, fails as well as a wrong field.
        EXPECT_EQ(sent[0].bytes, FixturePayload(c.fixture));
    }
}

// The word is the version times 100 plus an edition bit, 1 << 28 for "pro" and 1 << 29 for "std";
// other editions add nothing. Leading space and trailing text are ignored, text without a number
// counts as 0, and results outside 32 bits are clamped: -1 gives 0 and 1e300 gives 0xFFFFFFFF.
TEST(VersionWord, KeepsTheFloatingPointComputation) {
    struct Case {
        const char* version;
        const char* edition;
        uint32_t word;
    };
    // clang-format off
    const Case cases[] = {
        {"2.5", "pro", (1u << 28) + 250},
        {"2.5", "std", (1u << 29) + 250},
        {"2.5", "", 250},
        // 2.3 x 100 is just below 230 in binary floating point: alone it truncates to 229; with the
        // edition added the sum rounds up to 230 first.
        {"2.3", "", 229},
        {"2.3", "pro", (1u << 28) + 230},
        {" 3.1beta", "other", 310},
        {"abc", "pro", 1u << 28},
        {"-1", "", 0},
        {"1e300", "", 0xFFFFFFFFu},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(ClientLoginDealer::MakeVersionWord(c.version, c.edition), c.word) << c.version << c.edition;
    }
}

// Takes a user record through a full cycle: read from a fixture, edited, sent by both modify calls
// and compared with the original bytes. Comparing against the fixture rather than the parsed
// fields is what shows that bytes without an accessor survive.
TEST(UserRecordTest, FieldsReadFromTheFixtureAndUninterpretedBytesGoBackUnchanged) {
    const Bytes rec = FixturePayload("login_2004.hex");
    // The slices of rec taken further down rely on this size, so a mismatch must end the test
    // here.
    ASSERT_EQ(rec.size(), LoginPacket::kSize);
    LoginPacket packet;
    ASSERT_TRUE(LoginPacket::Read(rec.data(), rec.size(), &packet));
    EXPECT_EQ(packet.Code(), kLoginUserInfo);
    const UserEntry info = packet.UserInfo();
    EXPECT_EQ(info.user, 1002u);
    const UserRecord& record = info.record;
    EXPECT_EQ(record.UserId(), 1002u);
    EXPECT_EQ(record.Name(), "bob");
    EXPECT_EQ(record.Password(), "");
    EXPECT_EQ(record.Sex(), 'M');
    EXPECT_EQ(record.Email(), "bob@example.org");
    EXPECT_EQ(record.Rights(), 7);
    EXPECT_EQ(record.FlagsWord(), 0x0107);
    EXPECT_EQ(record.Department(), "Sales");
    EXPECT_EQ(record.Group(), 9u);
    EXPECT_EQ(record.Position(), "Lead");
    EXPECT_EQ(record.CodePage(), 936u);  // 1252 is not a record code page
    const UserPresence& presence = info.presence;
    EXPECT_TRUE(presence.Online());
    EXPECT_EQ(presence.Sharing(), -1);
    EXPECT_EQ(presence.Meeting(), 7u);

    // Written back after a change of name and rights: only those bytes differ, and the last 60 are zero.
    UserRecord edited = record;
    // Forty characters overflow the 30-byte name field; SetName is expected to keep 29 and end
    // them with a 0.
    edited.SetName(std::string(40, 'n'));
    edited.SetRights(0, UserRecord::kRightAdministrator);
    RecordingClient client{0x0100007F, 1, 1, nullptr, true};
    // Set so that the two requests can be told apart: the change of the own record must carry it,
    // the other must leave its password empty.
    client.SetPassword("pw2");
    client.ModifyOwnInfo(edited);
    client.ModifyUserInfo(edited, 1002);
    const auto sent = client.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) {
        // The expected image starts from the first 940 bytes of the received record area; the
        // resize below adds 60 zeros to reach 1000, whatever the fixture holds there.
        Bytes expected(rec.begin() + LoginPacket::kRecordArea, rec.begin() + LoginPacket::kRecordArea + 940);
        std::fill(expected.begin() + UserRecord::kName, expected.begin() + UserRecord::kName + 29, 'n');
        expected[UserRecord::kName + 29] = 0;
        // The fixture has 7 in this byte; the SetRights call above must turn it into 3.
        expected[UserRecord::kRights] = 3;
        expected.resize(1000, 0);
        // Only the record area is compared in the loop, since both requests carry the same edited
        // record. Code, argument and password differ between them and are checked afterwards.
        EXPECT_EQ(Bytes(s.bytes.begin() + LoginPacket::kRecordArea,
                        s.bytes.begin() + LoginPacket::kRecordArea + 1000),
                  expected);
    }
    LoginPacket own, other;
    ASSERT_TRUE(LoginPacket::Read(sent[0].bytes.data(), sent[0].bytes.size(), &own));
    ASSERT_TRUE(LoginPacket::Read(sent[1].bytes.data(), sent[1].bytes.size(), &other));
    EXPECT_EQ(own.Code(), kLoginModifyOwn);
    EXPECT_EQ(own.Password(), "pw2");
    EXPECT_EQ(other.Code(), kLoginModifyUser);
    EXPECT_EQ(other.Argument(), 1002u);
    EXPECT_EQ(other.Password(), "");  // a change of another user's record carries no password
}

// A name may fill all 30 bytes with no terminator, so reading must stop at the field's end and not
// run on into the password.
TEST(UserRecordTest, ANameFillingItsFieldIsReadWholeWithoutThePasswordAfterIt) {
    Bytes area(UserRecord::kAreaSize, 0);
    std::fill(area.begin() + UserRecord::kName, area.begin() + UserRecord::kName + 30, 'x');
    std::fill(area.begin() + UserRecord::kPassword, area.begin() + UserRecord::kPassword + 4, 'p');
    UserRecord record = UserRecord::Read(area.data(), area.size());
    EXPECT_EQ(record.Name(), std::string(30, 'x'));
    // Writing is stricter than reading: the last byte is kept for the terminator, so a
    // 30-character name loses one character when it is stored again. The password must not change.
    record.SetName(record.Name());
    EXPECT_EQ(record.Name(), std::string(29, 'x'));
    EXPECT_EQ(record.Password(), "pppp");
    // A short area reads as if zero-filled.
    EXPECT_EQ(UserRecord::Read(area.data(), 3).UserId(), 0u);
}

TEST(MeetingRecordsTest, MeetingInfoFromTheFixtureIsTerminatedAndItsPlanRead) {
    const Bytes rec = FixturePayload("meeting_1033.hex");
    MeetingHeader h;
    ASSERT_TRUE(MeetingHeader::Read(rec.data(), rec.size(), &h));
    EXPECT_EQ(h.code, kMeetingInfoRecord);
    // The record starts after the 28-byte meeting header, and its size comes from the header's
    // length field, not from the size of the payload.
    const MeetingInfo info = MeetingInfo::Read(rec.data() + 28, h.length);
    EXPECT_EQ(info.Id(), 7u);
    EXPECT_EQ(info.Chairman(), 1002u);
    EXPECT_EQ(info.Created(), 0x5F000000u);
    EXPECT_EQ(info.Count(), 2u);
    EXPECT_EQ(info.MainPlace(), 1002u);
    EXPECT_EQ(std::string(info.Name()), std::string(31, 'R'));  // ends inside its field
    EXPECT_TRUE(info.HasPassword());
    EXPECT_EQ(std::string(info.Description()), "Weekly");
    const MeetingPlan plan = info.Plan();
    EXPECT_EQ(plan.Mode(), 3u);
    EXPECT_EQ(plan.Secretary(), 1001u);
    EXPECT_TRUE(plan.Unlimited());
    EXPECT_TRUE(plan.Speakers().empty());
    EXPECT_EQ(plan.Participators(), std::vector<uint32_t>{1001});
    EXPECT_TRUE(plan.RecordingForbidden());
    EXPECT_EQ(plan.CodePage(), 936u);
    EXPECT_TRUE(info.IsRelated(1002));  // chairman
    EXPECT_TRUE(info.IsRelated(1001));  // participator
    EXPECT_FALSE(info.IsRelated(1003));
    // Id 0 ends a role list, so it must not match the unused entry after the last participator.
    EXPECT_FALSE(info.IsRelated(0));
}

// A page holds 200 ids at most, so a larger count from the wire is lowered to 200. This keeps
// loops over ids up to count inside the array.
TEST(MeetingRecordsTest, IdPagesTakeAtMost200IdsAndShortPagesReadAsZero) {
    const Bytes rec = FixturePayload("meeting_1020.hex");
    const IdListPage page = IdListPage::Read(rec.data() + 28, rec.size() - 28);
    EXPECT_EQ(page.page, 1u);
    EXPECT_EQ(page.pageCount, 1u);
    EXPECT_EQ(page.count, 200u);
    EXPECT_EQ(page.ids[199], 0x01010101u);
    // A page cut after its count: the count says 250, the ids that did not arrive read as 0.
    const IdListPage cut = IdListPage::Read(rec.data() + 28, 14);
    EXPECT_EQ(cut.count, 200u);
    // Twelve bytes precede the ids, so 14 bytes leave two for the first id: 01 01 with the upper
    // half zero gives 0x0101. The count is not lowered to the ids that arrived.
    EXPECT_EQ(cut.ids[0], 0x0101u);
    EXPECT_EQ(cut.ids[1], 0u);
    EXPECT_EQ(IdListPage::Read(nullptr, 0).count, 0u);
}

TEST(MeetingRecordsTest, CodePagesOutsideTheFourReadAs936AndLimitsBelowOneMeanNone) {
    for (uint32_t cp : {0u, 1252u, 65001u}) EXPECT_EQ(RecordCodePage(cp), 936u) << cp;
    for (uint32_t cp : {932u, 936u, 949u, 950u}) EXPECT_EQ(RecordCodePage(cp), cp);
    MeetingPlan plan;
    // 0xFFFFFFFF is -1 as a signed number, so it falls below one just as 0 does and means no
    // limit.
    for (uint32_t minutes : {0u, 0xFFFFFFFFu}) {
        plan.SetLengthMinutes(minutes);
        EXPECT_TRUE(plan.Unlimited()) << minutes;
    }
    plan.SetLengthMinutes(1);
    EXPECT_FALSE(plan.Unlimited());
    // More than 50 role ids are cut; the list ends at the first 0.
    std::vector<uint32_t> many(60);
    // Ids start at 1, because a 0 in the first place would end the list at once.
    for (uint32_t i = 0; i < 60; ++i) many[i] = i + 1;
    plan.SetSpeakers(many);
    EXPECT_EQ(plan.Speakers().size(), 50u);
    // The 6 lies behind the terminating 0, so neither the list nor the IsParticipator lookup may
    // find it.
    plan.SetParticipators({5, 0, 6});
    EXPECT_EQ(plan.Participators(), std::vector<uint32_t>{5});
    EXPECT_FALSE(plan.IsParticipator(6));
}

// Each text is cut to leave room for its terminator: 31 characters for name and password, 399 for
// the description.
TEST(MeetingRecordsTest, ACreateRequestCutsItsTextsAndLeavesServerFieldsZero) {
    MeetingPlan plan = MeetingPlan::New();
    const MeetingInfo info =
        MeetingInfo::ForCreate(1001, std::string(40, 'n'), std::string(40, 'p'), std::string(500, 'd'), plan);
    EXPECT_EQ(std::string(info.Name()), std::string(31, 'n'));
    EXPECT_EQ(std::string(info.Password()), std::string(31, 'p'));
    EXPECT_EQ(std::string(info.Description()), std::string(399, 'd'));
    // These four fields stay zero in a request; of the ids, only the chairman is filled in, from
    // the first argument of ForCreate.
    EXPECT_EQ(info.Id(), 0u);
    EXPECT_EQ(info.Created(), 0u);
    EXPECT_EQ(info.Count(), 0u);
    EXPECT_EQ(info.MainPlace(), 0u);
    EXPECT_EQ(info.Chairman(), 1001u);
    // The plan is embedded at kPlan, so its offsets are added to that. The 16-bit constant is
    // stored low byte first: F4 01 is 0x01F4, or 500.
    EXPECT_EQ(info.data()[MeetingInfo::kPlan + MeetingPlan::kConstant16], 0xF4);
    EXPECT_EQ(info.data()[MeetingInfo::kPlan + MeetingPlan::kConstant16 + 1], 0x01);
    EXPECT_EQ(info.data()[MeetingInfo::kPlan + MeetingPlan::kConstant8], 1);
}

}  // namespace
