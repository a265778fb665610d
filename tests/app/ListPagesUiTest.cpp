// Two meeting cores on the test conference server, each with the program's list pages in a window of its
// own under the X server, in Chinese: alice creates a meeting, both enter it by the meeting list page's
// double click, and each sees the other in the meeting user page with a readable state. Both windows are
// grabbed into one PNG in the data folder.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ListPagesHarness.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "core/MeetingCoreFakes.h"
#include "lists/AllUserListCtrl.h"
#include "lists/ListSelector.h"
#include "lists/MeetingListCtrl.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "support/NetPeers.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"

namespace {

constexpr char kUsers[] = "2001:alice:pw1\n2002:bob:pw2\n";

using Client = ListClient;

// The other members the meeting user page shows, by their rows.
std::vector<uint32_t> ShownMembers(CPPUserList& page) {
    std::vector<uint32_t> ids;
    for (long row = 0; row < page.List().GetItemCount(); ++row) ids.push_back(page.List().UserAt(row));
    return ids;
}

class ListPagesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadLanguageFile("lang_cn.ini"), 0);
        CodePageInfo::Instance().SetSystemCodePage(936);
        MainUserId = 0;
        CurrentMeetingId = 0;
        MeetingMode = 0;
        plat::ui::SetMessageBoxPresenter([this](const std::string& text, const std::string&, unsigned) {
            boxes_.push_back(text);
            return plat::ui::IDOK;
        });
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers(kUsers, {}, nullptr, &error);
        ASSERT_TRUE(server_) << error;
    }
    void TearDown() override {
        for (Client& c : clients_) c.Close();
        uitest::RunUiUntil([] { return false; }, 100);
        for (Client& c : clients_) c.core.reset();
        plat::ui::SetMessageBoxPresenter({});
        CodePageInfo::Instance().SetSystemCodePage(936);
        LoadLanguageFile("lang_en.ini");
    }

    void Open(Client& c, uint32_t user, const char* name, const char* password, int x) {
        OpenListClient(c, *server_, user, name, password, x);
    }

    // Both windows side by side into data/<name>.png.
    void Shoot(const std::string& name) {
        std::vector<wxImage> shots;
        for (Client& c : clients_) {
            c.frame->Refresh();
            c.frame->Update();
        }
        uitest::RunUiUntil([] { return false; }, 300);
        for (Client& c : clients_) shots.push_back(uitest::GrabClientArea(*c.frame));
        ASSERT_TRUE(shots[0].IsOk() && shots[1].IsOk());
        wxImage both(shots[0].GetWidth() + 10 + shots[1].GetWidth(),
                     std::max(shots[0].GetHeight(), shots[1].GetHeight()));
        both.Paste(shots[0], 0, 0);
        both.Paste(shots[1], shots[0].GetWidth() + 10, 0);
        EXPECT_TRUE(both.SaveFile((plat::DataFolder() / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
        for (const wxImage& shot : shots)
            EXPECT_GT(uitest::DarkPixels(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())), 200) << name;
    }

    std::unique_ptr<confsrv::ConfServer> server_;
    Client clients_[2];
    std::vector<std::string> boxes_;
};

TEST_F(ListPagesTest, TwoUsersEnterByTheMeetingPageAndSeeEachOtherInTheMemberPage) {
    Client& alice = clients_[0];
    Client& bob = clients_[1];
    Open(alice, 2001, "alice", "pw1", 0);
    Open(bob, 2002, "bob", "pw2", 310);
    ASSERT_TRUE(uitest::RunUiUntil(
        [&] { return alice.core->MeetingState().loggedIn && bob.core->MeetingState().loggedIn; }, 20000));

    MeetingPlan plan = MeetingPlan::New();
    plan.SetCodePage(936);
    alice.core->CreateMeeting(2001, "\xB5\xDA\xD2\xBB\xBB\xE1", "", "", plan);  // "第一会" in 936
    for (Client* c : {&alice, &bob}) {
        c->core->RequestMeetingList(c->core->MeetingState().GetOwnUserId());
        ASSERT_TRUE(uitest::RunUiUntil([c] { return c->meetings->List().GetItemCount() == 1; }, 20000));
    }
    const uint32_t meeting = alice.meetings->List().MeetingAt(0);
    ASSERT_NE(meeting, 0u);

    // Entering by the page: the entered meeting becomes the page's selected meeting, so that the meeting
    // commands that follow act on it and not on meeting 0.
    for (Client* c : {&alice, &bob}) {
        EXPECT_EQ(c->meetings->SelectedMeeting(), 0u);
        c->meetings->List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        c->meetings->OnDblclkMeeting();
        EXPECT_EQ(c->meetings->SelectedMeeting(), meeting);
    }
    ASSERT_TRUE(uitest::RunUiUntil(
        [&] {
            return alice.core->MeetingState().GetMeetingId() == meeting &&
                   bob.core->MeetingState().GetMeetingId() == meeting;
        },
        20000));
    // A second double click while in the meeting only says so.
    alice.meetings->OnDblclkMeeting();
    EXPECT_EQ(boxes_, std::vector<std::string>{GetLangText("MessageBoxInfo", "MustLeaveMeeting")});

    // Each sees both members, the other with its state in readable Chinese.
    for (Client* c : {&alice, &bob}) {
        const uint32_t other = c == &alice ? 2002 : 2001;
        ASSERT_TRUE(uitest::RunUiUntil(
            [&] {
                const std::vector<uint32_t> shown = ShownMembers(*c->members);
                return std::count(shown.begin(), shown.end(), other) == 1;
            },
            20000))
            << "member " << other;
        const long row = c->members->List().FindItem(-1, std::to_string(other));
        ASSERT_GE(row, 0);
        EXPECT_EQ(c->members->List().Model().CellDisplayText(static_cast<int>(row), 2, 936),
                  GetLangText("others", "Unshared"));
        c->selector->SetSelection(1);
    }
    Shoot("list-pages-two-users-cn");

    // The same pages after a switch to English: headings and states follow the language.
    ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
    for (Client* c : {&alice, &bob}) {
        c->selector->SetLangText();
        EXPECT_EQ(c->selector->GetPageText(2).utf8_string(), GetLangText("common", "UserList"));
        c->meetings->SetLangText();
        c->meetings->List().RefreshHeadings();
        c->users->List().RefreshHeadings();
        c->members->List().RefreshHeadings();
        const long row = c->members->List().FindItem(-1, std::to_string(c == &alice ? 2002 : 2001));
        ASSERT_GE(row, 0);
        EXPECT_EQ(c->members->List().Model().CellDisplayText(static_cast<int>(row), 2, 936),
                  GetLangText("others", "Unshared"));
    }
    Shoot("list-pages-two-users-en");
}

}  // namespace
