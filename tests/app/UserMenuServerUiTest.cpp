// The user menus' commands and a received note over the program's list pages and two meeting cores on the
// test conference server: each command reads its user from the meeting user list's first column or from
// the user picked in the all-users page, and the server receives the record the command stands for; the
// administrator's marker goes out only from an account the server knows as an administrator. A note from a
// user whose record is in a Korean code page shows the name in the note window and writes it into the
// notes file on a Simplified Chinese system.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ListPagesHarness.h"
#include "ReceivedNote.h"
#include "TestClient.h"
#include "UserMenuOverCore.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "lists/MeetingListCtrl.h"
#include "lists/UserListCtrl.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "ui/UiTestSupport.h"

namespace {

using confsrv::TrafficEvent;
using uitest::RunUiUntil;

// bob holds the administrator right (rights byte 7); 2003's name is "Korea" in code page 949.
constexpr char kUsers[] = "2001:alice:pw1\n2002:bob:pw2:7\n2003:\xC7\xD1\xB1\xB9:pw3\n";
constexpr uint32_t kMeetingChannel = 1, kLoginChannel = 2;

// The commands over a client's core and pages; the windows the commands would open are not asked for.
class PagesMenu final : public UserMenuOverCore {
public:
    PagesMenu(ListClient& c, uint32_t& picked) : UserMenuOverCore(*c.core, *c.selector, picked) {}
    std::vector<std::string> windows;
    void OpenNoteTo(uint32_t) override { windows.push_back("note"); }
    void OfferFile(uint32_t, uint32_t) override { windows.push_back("file"); }
    void ShowBox(UserMenuBox) override { windows.push_back("box"); }
    void OpenEmail(uint32_t) override { windows.push_back("mail"); }
    void RemoteTune(uint32_t) override { windows.push_back("tune"); }
    void UserInfo(uint32_t, const char*) override { windows.push_back("info"); }
    void ChangeMeeting(uint32_t) override { windows.push_back("change"); }
};

class UserMenuServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        CodePageInfo::Instance().SetSystemCodePage(936);
        MainUserId = 0;
        CurrentMeetingId = 0;
        MeetingMode = 0;
        plat::ui::SetMessageBoxPresenter(
            [](const std::string&, const std::string&, unsigned) { return plat::ui::IDOK; });
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers(kUsers, {}, nullptr, &error);
        ASSERT_TRUE(server_) << error;
    }
    void TearDown() override {
        alice_.Close();
        bob_.Close();
        RunUiUntil([] { return false; }, 100);
        alice_.core.reset();
        bob_.core.reset();
        plat::ui::SetMessageBoxPresenter({});
    }

    // The first record of code on channel from user after the first `from` events of the server's log.
    std::optional<confsrv::Bytes> Received(size_t from, uint32_t user, uint32_t channel, uint32_t code) {
        std::optional<confsrv::Bytes> found;
        server_->Traffic().WaitFor(
            [&](const std::vector<TrafficEvent>& events) {
                for (size_t i = from; i < events.size(); ++i) {
                    const TrafficEvent& e = events[i];
                    if (e.dir == TrafficEvent::Dir::kFromClient && e.kind == TrafficEvent::Kind::kFrame &&
                        e.user == user && e.channel == channel && e.Code() == code) {
                        found = e.data;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(10));
        return found;
    }
    size_t Mark() const { return server_->Traffic().Snapshot().size(); }

    std::unique_ptr<confsrv::ConfServer> server_;
    ListClient alice_, bob_;
};

uint32_t Word(const confsrv::Bytes& b, size_t offset) {
    return offset + 4 <= b.size() ? confsrv::test::U32(b, offset) : 0xFFFFFFFFu;
}

TEST_F(UserMenuServerTest, EachCommandReachesTheServerAsItsRecord) {
    OpenListClient(alice_, *server_, 2001, "alice", "pw1", 0);
    OpenListClient(bob_, *server_, 2002, "bob", "pw2", 310);
    ASSERT_TRUE(RunUiUntil(
        [&] {
            return alice_.core->MeetingState().loggedIn && bob_.core->MeetingState().loggedIn &&
                   (bob_.core->Directory().GetOwnFlags() & kFlagAdmin) != 0;
        },
        20000))
        << "bob's own record carries the administrator right";
    EXPECT_EQ(alice_.core->Directory().GetOwnFlags() & kFlagAdmin, 0);

    MeetingPlan plan = MeetingPlan::New();
    plan.SetCodePage(936);
    alice_.core->CreateMeeting(2001, "menus", "", "", plan);
    for (ListClient* c : {&alice_, &bob_}) {
        c->core->RequestMeetingList(c->core->MeetingState().GetOwnUserId());
        ASSERT_TRUE(RunUiUntil([c] { return c->meetings->List().GetItemCount() == 1; }, 20000));
        c->meetings->List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        c->meetings->OnDblclkMeeting();
    }
    const uint32_t meeting = alice_.meetings->SelectedMeeting();
    ASSERT_NE(meeting, 0u);
    ASSERT_TRUE(RunUiUntil(
        [&] {
            return bob_.core->MeetingState().GetMeetingId() == meeting &&
                   alice_.members->List().FindItem(-1, "2002") >= 0;
        },
        20000));

    enum Page { kMembers = 1, kAllUsers = 2 };
    const struct {
        const char* what;
        ListClient* who;
        Page page;
        uint32_t named;  // the user the raising page names; 0: the command reads the pages
        int command;
        uint32_t channel, code;
        std::vector<std::pair<size_t, uint32_t>> words;  // offset in the record, value
    } cases[] = {
        {"set main video",
         &alice_,
         kMembers,
         0,
         kCmdSetMainVideo,
         kMeetingChannel,
         1035,
         {{4, 2001}, {8, meeting}, {12, 2002}}},
        {"set administrator",
         &alice_,
         kMembers,
         0,
         kCmdSetAdministrator,
         kMeetingChannel,
         1034,
         {{4, 2001}, {8, meeting}, {12, 2002}}},
        {"screen request",
         &alice_,
         kMembers,
         0,
         kCmdScreenRequest,
         kLoginChannel,
         2022,
         {{4, 2001}, {8, 2002}}},
        {"chat request to the row",
         &alice_,
         kMembers,
         0,
         kCmdChatRequest,
         kMeetingChannel,
         1052,
         {{4, 2001}, {8, meeting}, {12, 2002}, {20, 1073}}},
        {"kick a user, named by the all-users page",
         &alice_,
         kAllUsers,
         2002,
         kCmdKickUser,
         kLoginChannel,
         2042,
         {{4, 2001}, {8, 2002}}},
        {"take the row out of the meeting",
         &alice_,
         kMembers,
         0,
         kCmdKickOut,
         kMeetingChannel,
         1043,
         {{4, 2001}, {8, meeting}, {12, 2002}}},
        {"close by an administrator",
         &bob_,
         kMembers,
         0,
         kCmdCloseMeeting,
         kMeetingChannel,
         1004,
         {{4, 666}, {8, meeting}}},
    };
    uint32_t picked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.who->selector->SetSelection(c.page);
        if (c.who == &alice_) {
            const long row = alice_.members->List().FindItem(-1, "2002");
            ASSERT_GE(row, 0) << "bob's row, its first column read as the user";
            alice_.members->List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        PagesMenu menu(*c.who, picked);
        const size_t from = Mark();
        menu.Run(c.command, c.named, {true, c.who->core->MeetingState().GetMeetingId() != 0, 0});
        const std::optional<confsrv::Bytes> record =
            Received(from, c.who->core->MeetingState().GetOwnUserId(), c.channel, c.code);
        ASSERT_TRUE(record) << "no " << c.code << " at the server";
        for (const auto& [offset, value] : c.words)
            EXPECT_EQ(Word(*record, offset), value) << "at " << offset;
        EXPECT_TRUE(menu.windows.empty());
        EXPECT_EQ(picked, 0u) << "a picked user is used up";
    }

    // What the server made of them from the accounts' real rights: alice's kick was refused (bob is still
    // on line), bob's close went through (everybody hears 1005).
    EXPECT_NE(server_->ConnOfUser(2002), 0u);
    EXPECT_TRUE(server_->Traffic().WaitFor(
        [&](const std::vector<TrafficEvent>& events) {
            for (const TrafficEvent& e : events)
                if (e.dir == TrafficEvent::Dir::kToClient && e.user == 2001 && e.channel == kMeetingChannel &&
                    e.Code() == 1005)
                    return true;
            return false;
        },
        std::chrono::seconds(10)))
        << "the meeting closed";

    // The same close from alice, without the right, names alice herself.
    PagesMenu menu(alice_, picked);
    const size_t from = Mark();
    menu.Run(kCmdCloseMeeting, 0, {true, false, 0});
    const std::optional<confsrv::Bytes> own = Received(from, 2001, kMeetingChannel, 1004);
    ASSERT_TRUE(own);
    EXPECT_EQ(Word(*own, 4), 2001u);
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(UserMenuServerTest, AReceivedNoteNamesItsSenderInTheSendersCodePage) {
    // The sender's record says code page 949.
    confsrv::test::TestClient korean;
    ASSERT_TRUE(korean.Connect(server_->TcpPort()));
    ASSERT_TRUE(korean.LogIn(2003, "pw3"));
    const std::string name = "\xC7\xD1\xB1\xB9";
    confsrv::test::Bytes change = confsrv::test::LoginRecord(2012, 2003, 0);
    confsrv::test::SetU32(change, 56, 2003);
    std::copy(name.begin(), name.end(), change.begin() + 56 + 5);
    const std::string password = "pw3";
    std::copy(password.begin(), password.end(), change.begin() + 56 + 35);
    confsrv::test::SetU32(change, 56 + 476, 949);
    korean.SendLogin(change);
    ASSERT_TRUE(korean.Expect(2, 2013));

    OpenListClient(alice_, *server_, 2001, "alice", "pw1", 0);
    ASSERT_TRUE(RunUiUntil(
        [&] {
            UserRecord record;
            UserPresence presence;
            return alice_.core->Directory().GetUserRecord(2003, record, presence) && record.CodePage() == 949;
        },
        20000));
    const std::filesystem::path notes = plat::DataFolder() / "NoteInfo.txt";
    std::filesystem::remove(notes);
    // "Hello" in code page 949, in the code-page form of the prefix.
    const std::string text = "\xBE\xC8\xB3\xE7";
    CNoteDlg* window = ShowReceivedNote(*alice_.core, 2003, std::string("\xB5\x03\x01\x01", 4) + text,
                                        [](uint32_t, const std::string&) { return 0; });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PeerName(), L"\uD55C\uAD6D");
    const std::string entry = ReadFile(notes);
    EXPECT_NE(entry.find(" ID:2003 "), std::string::npos) << entry;
    EXPECT_NE(entry.find(FromUtf8(GetLangText("others", "Name"), 936) + name + " "), std::string::npos)
        << "the name's own bytes, not question marks: " << entry;
    EXPECT_NE(entry.find("\r\n" + text + "\r\n\r\n\r\n"), std::string::npos);
    window->Destroy();
}

}  // namespace
