// The rules of the meeting and user-record dialogs without windows: role marks and the plan they give
// (against a byte fixture), the user information modes, and the test conference server's answers to
// record changes, which it authorises itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ConfServer.h"
#include "HexFixture.h"
#include "MeetingRoleGrid.h"
#include "TestClient.h"
#include "UserInfoForm.h"

namespace {

using G = MeetingRoleGrid;

TEST(MeetingRoleGridTest, RolesFollowTheirRules) {
    G grid;
    grid.SetUsers({11, 12, 13});
    // A speaker also takes part.
    EXPECT_FALSE(grid.Toggle(0, G::kSpeaker));
    EXPECT_TRUE(grid.Marked(0, G::kParticipator));
    // One secretary: marking a second moves the mark.
    grid.Toggle(1, G::kSecretary);
    grid.Toggle(2, G::kSecretary);
    EXPECT_FALSE(grid.Marked(1, G::kSecretary));
    EXPECT_TRUE(grid.Marked(1, G::kParticipator)) << "the moved secretary stays a participator";
    EXPECT_EQ(grid.Secretary(), 13u);
    // Taking the participator mark away takes the other roles too and clears "All".
    EXPECT_TRUE(grid.Toggle(2, G::kParticipator));
    EXPECT_FALSE(grid.Marked(2, G::kSecretary));
    EXPECT_EQ(grid.Secretary(), 0u);
    // Taking a speaker mark away keeps the participator; columns 0 and 1 and rows past the end do nothing.
    EXPECT_FALSE(grid.Toggle(0, G::kSpeaker));
    EXPECT_TRUE(grid.Marked(0, G::kParticipator));
    EXPECT_FALSE(grid.Toggle(0, 1));
    EXPECT_FALSE(grid.Toggle(9, G::kParticipator));
    EXPECT_EQ(grid.Users(G::kParticipator), (std::vector<uint32_t>{11, 12}));
    grid.SetAll(true);
    EXPECT_EQ(grid.Users(G::kParticipator), (std::vector<uint32_t>{11, 12, 13}));
    grid.SetAll(false);
    EXPECT_TRUE(grid.Users(G::kParticipator).empty());
}

TEST(MeetingRoleGridTest, LengthEditsReadAsDecimal) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"1", 1}, {"30", 30}, {"", 0}, {"abc", 0}, {" 12x", 12}};
    for (const auto& [text, value] : cases) EXPECT_EQ(DecimalOfEdit(text), value) << text;
}

TEST(MeetingRoleGridTest, ThePlanMatchesItsFixture) {
    G grid;
    grid.SetUsers({2001, 2002, 2003, 2004});
    grid.Toggle(1, G::kSpeaker);
    grid.Toggle(2, G::kSecretary);
    grid.Toggle(3, G::kSecretary);
    grid.Toggle(0, G::kParticipator);
    const uint32_t length = DecimalOfEdit("1") * 60 + DecimalOfEdit("30");
    const MeetingPlan plan = BuildCreatePlan(grid, 2, true, length, 0x5F5E1000u, 950);
    std::vector<uint8_t> expected;
    std::string error;
    ASSERT_TRUE(fixtures::LoadHex(std::string(PARLEVO_SOURCE_DIR) + "/tests/fixtures/create_plan.hex",
                                  &expected, &error))
        << error;
    ASSERT_EQ(expected.size(), MeetingPlan::kSize);
    EXPECT_EQ(std::vector<uint8_t>(plan.data(), plan.data() + MeetingPlan::kSize), expected);
}

TEST(MeetingRoleGridTest, AtMostFiftyOfEachRoleAreSent) {
    G grid;
    std::vector<uint32_t> users;
    for (uint32_t u = 1; u <= 60; ++u) users.push_back(u);
    grid.SetUsers(users);
    for (size_t r = 0; r < 60; ++r) grid.Toggle(r, G::kSpeaker);
    const MeetingPlan plan = BuildCreatePlan(grid, 0, false, 0, 0, 936);
    ASSERT_EQ(plan.Speakers().size(), 50u);
    EXPECT_EQ(plan.Speakers().back(), 50u);
    EXPECT_EQ(plan.Participators().size(), 50u);
}

UserRecord Record(uint32_t id, const std::string& name, const std::string& password, uint8_t rights) {
    UserRecord r;
    r.SetUserId(id);
    r.SetName(name);
    r.SetPassword(password);
    r.SetRights(rights, 0xFF);
    return r;
}

TEST(UserInfoFormTest, ModesAndTheirChecks) {
    const UserRecord own = Record(2001, "alice", "pw1", 3);
    EXPECT_EQ(UserInfoModeOf("admin_modify"), UserInfoMode::kAdminModify);
    EXPECT_EQ(UserInfoModeOf("self_modify"), UserInfoMode::kSelfModify);
    EXPECT_EQ(UserInfoModeOf("anything"), UserInfoMode::kViewOnly);

    UserInfoFields f = UserInfoFieldsOf(own);
    EXPECT_EQ(f.id, "2001");
    EXPECT_FALSE(f.listenOnly);
    EXPECT_EQ(ModifyUserInfo(UserInfoMode::kViewOnly, own, f, 936).kind, UserInfoOutcome::kClose);

    // A two-byte name (one character of a double-byte code page) is refused; three bytes pass.
    f.name = "\xC4\xE3";
    EXPECT_EQ(ModifyUserInfo(UserInfoMode::kSelfModify, own, f, 936).kind, UserInfoOutcome::kNameTooShort);
    f.name = "\xC4\xE3x";
    f.phone = "12345678901234567890";
    auto out = ModifyUserInfo(UserInfoMode::kSelfModify, own, f, 936);
    ASSERT_EQ(out.kind, UserInfoOutcome::kSendOwn);
    EXPECT_EQ(out.record.Password(), "pw1") << "no new password: unchanged, old one not asked";
    EXPECT_EQ(out.record.Phone(), "123456789012345");
    EXPECT_EQ(out.record.CodePage(), 936u);

    f.newPassword = "new";
    f.oldPassword = "wrong";
    EXPECT_EQ(ModifyUserInfo(UserInfoMode::kSelfModify, own, f, 936).kind,
              UserInfoOutcome::kOldPasswordWrong);
    f.oldPassword = "pw1";
    out = ModifyUserInfo(UserInfoMode::kSelfModify, own, f, 936);
    EXPECT_EQ(out.record.Password(), "new");
    EXPECT_EQ(out.record.Rights(), 3) << "the own change leaves the rights";

    // An administrator: the boxes set the bits; an empty new password without "NoChangePWD" empties it.
    UserInfoFields a = UserInfoFieldsOf(own);
    a.listenOnly = true;
    a.administrator = true;
    a.guestId = true;
    out = ModifyUserInfo(UserInfoMode::kAdminModify, own, a, 936);
    ASSERT_EQ(out.kind, UserInfoOutcome::kSendAdmin);
    EXPECT_EQ(out.record.Rights(), 2 | 4);
    EXPECT_EQ(out.record.GuestFlags() & 1, 1);
    EXPECT_EQ(out.record.Password(), "");
    a.keepPassword = true;
    EXPECT_EQ(ModifyUserInfo(UserInfoMode::kAdminModify, own, a, 936).record.Password(), "pw1");
}

TEST(UserInfoFormTest, RemarkLinks) {
    const std::pair<const char*, const char*> cases[] = {
        {"see http://example.org/a b", "http://example.org/a"},
        {"https://x.test", "https://x.test"},
        {"no link here", ""},
        {"file:///etc/passwd", ""},
    };
    for (const auto& [remark, link] : cases) EXPECT_EQ(RemarkWebAddress(remark), link) << remark;
}

// Record changes at the test conference server.
class RecordChangeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers("2001:alice:pw1:3\n2002:bob:pw2:7\n2003:carol:pw3:3\n",
                                                      {}, nullptr, &error);
        ASSERT_TRUE(server_) << error;
    }
    // The login record of a change: code, argument and the record's area.
    static confsrv::test::Bytes Change(uint32_t code, uint32_t sender, uint32_t arg, const UserRecord& r) {
        auto rec = confsrv::test::LoginRecord(code, sender, arg);
        r.WriteForSend(rec.data() + 56);
        return rec;
    }
    // The record of user as the server now describes it to asker.
    static UserRecord Info(confsrv::test::TestClient& asker, uint32_t user) {
        asker.SendLogin(confsrv::test::LoginRecord(2003, 0, user));
        auto f = asker.Expect(2, 2004);
        EXPECT_TRUE(f);
        return f ? UserRecord::Read(f->payload.data() + 56, 1000) : UserRecord();
    }
    std::unique_ptr<confsrv::ConfServer> server_;
};

TEST_F(RecordChangeTest, TheServerAuthorisesEachChange) {
    confsrv::test::TestClient alice, bob, carol;
    ASSERT_TRUE(alice.Connect(server_->TcpPort()) && alice.LogIn(2001, "pw1"));
    ASSERT_TRUE(bob.Connect(server_->TcpPort()) && bob.LogIn(2002, "pw2"));
    ASSERT_TRUE(carol.Connect(server_->TcpPort()) && carol.LogIn(2003, "pw3"));

    // Carol has no administrator right: her 2031 is refused and alice's record stays.
    UserRecord target = Record(2001, "mallory", "", 7);
    carol.SendLogin(Change(2031, 2003, 2001, target));
    EXPECT_TRUE(carol.Expect(2, 2014));
    EXPECT_EQ(Info(bob, 2001).Name(), "alice");

    // A 2012 for someone else's record is refused too.
    carol.SendLogin(Change(2012, 2003, 0, Record(2002, "carolbob", "x", 7)));
    EXPECT_TRUE(carol.Expect(2, 2014));

    // Alice changes her own record: the password comes back with 2013, her rights stay.
    UserInfoFields f = UserInfoFieldsOf(Info(alice, 2001));
    f.newPassword = "pw9";
    f.oldPassword = "pw1";
    f.phone = "555";
    UserRecord shown = Record(2001, "alice", "pw1", 3);
    auto own = ModifyUserInfo(UserInfoMode::kSelfModify, shown, f, 936);
    own.record.SetRights(7, 0xFF);  // a forged right
    alice.SendLogin(Change(2012, 2001, 0, own.record));
    auto done = alice.Expect(2, 2013);
    ASSERT_TRUE(done);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(done->payload.data() + 16)), "pw9");
    const UserRecord seen = Info(bob, 2001);
    EXPECT_EQ(seen.Phone(), "555");
    EXPECT_EQ(seen.Rights(), 3) << "rights are not the user's to give himself";
    EXPECT_EQ(seen.Password(), "") << "another user never sees the password";

    // Bob, an administrator, makes alice listen-only.
    UserInfoFields a = UserInfoFieldsOf(seen);
    a.listenOnly = true;
    a.keepPassword = true;
    auto admin = ModifyUserInfo(UserInfoMode::kAdminModify, seen, a, 936);
    bob.SendLogin(Change(2031, 2002, 2001, admin.record));
    EXPECT_TRUE(bob.Expect(2, 2013));
    EXPECT_EQ(Info(carol, 2001).Rights() & 1, 0);
}

}  // namespace
