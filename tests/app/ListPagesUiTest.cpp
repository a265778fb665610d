// Two meeting cores on the test conference server, each with the program's list pages in a window of its
// own under the X server, in Chinese: alice creates a meeting, both enter it by the meeting list page's
// double click, and each sees the other in the meeting user page with a readable state; with the main
// window's 16 x 16 pictures the meeting list and the user directory show each row's picture. Both windows
// are grabbed into PNGs in the data folder.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ConfServer.h"
#include "EnterMeetingPWD.h"
#include "ListPagesHarness.h"
#include "MainImages.h"
#include "MainMenus.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "core/MeetingCoreFakes.h"
#include "lists/AllUserListCtrl.h"
#include "lists/ListMenuPopup.h"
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

// What the next password prompt showed and how it was answered.
struct Prompt {
    bool shown = false;
    bool masked = false;
    bool okGreyedWhileEmpty = false;
    bool okAfterTyping = false;
};

// Answers the password prompt once it is open: types answer and presses OK, or presses Cancel for an
// empty answer. Queued before the double click: with no prompt it runs later and finds none.
void AnswerPrompt(Prompt& seen, std::string answer) {
    wxTheApp->CallAfter([&seen, answer] {
        wxDialog* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w);
                d && d->GetId() == CEnterMeetingPWD::kTemplateId && d->IsModal())
                dialog = d;
        if (!dialog) return;
        seen.shown = true;
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CEnterMeetingPWD::IDC_PASSWORD));
        wxWindow* ok = dialog->FindWindow(CEnterMeetingPWD::IDC_OK);
        wxWindow* press = dialog->FindWindow(CEnterMeetingPWD::IDC_CANCEL);
        if (!edit || !ok || !press) {
            ADD_FAILURE() << "the prompt lacks its edit or buttons";
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        seen.masked = edit->HasFlag(wxTE_PASSWORD);
        seen.okGreyedWhileEmpty = edit->IsEmpty() && !ok->IsEnabled();
        if (!answer.empty()) {
            edit->SetValue(wxString::FromUTF8(answer));  // as typed: the edit reports the change
            seen.okAfterTyping = ok->IsEnabled();
            press = ok;
        }
        wxCommandEvent click(wxEVT_BUTTON, press->GetId());
        click.SetEventObject(press);
        press->ProcessWindowEvent(click);
    });
}

// The password texts of the enter requests (1013) that the server received from user, in order.
std::vector<std::string> EnterRequests(const confsrv::ConfServer& server, uint32_t user) {
    server.Settle();
    std::vector<std::string> out;
    for (const confsrv::TrafficEvent& e : server.Traffic().Snapshot())
        if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.channel == confsrv::wire::kChannelMeeting &&
            e.user == user && e.Code() == 1013 && e.data.size() >= confsrv::wire::kMeetingHeader)
            out.emplace_back(confsrv::GetText(e.data.data() + confsrv::wire::kMeetingHeader,
                                              e.data.size() - confsrv::wire::kMeetingHeader));
    return out;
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

    // alice and bob, each in a window of its own, logged in.
    void OpenBoth() {
        Open(clients_[0], 2001, "alice", "pw1", 0);
        Open(clients_[1], 2002, "bob", "pw2", 310);
        ASSERT_TRUE(uitest::RunUiUntil(
            [this] {
                return clients_[0].core->MeetingState().loggedIn && clients_[1].core->MeetingState().loggedIn;
            },
            20000));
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
    OpenBoth();
    if (HasFatalFailure()) return;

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

    // The pictures of the rows: alice's meeting is hers (the check), and the directory shows both users in
    // the meeting.
    const auto images = MainImages::Load();
    ASSERT_EQ(images->small.Count(), 4);
    for (Client* c : {&alice, &bob}) {
        c->meetings->List().SetSmallImages(images->small.Wx());
        c->users->List().SetSmallImages(images->small.Wx());
        c->members->List().SetSmallImages(images->small.Wx());
    }
    const auto picturePixels = [](CMLListCtrl& list, long row, int column,
                                  bool (*pass)(const wxImage&, int, int)) {
        list.GetParent()->Raise();
        list.Refresh();
        uitest::RunUiUntil([] { return false; }, 300);
        wxRect cell;
        if (!list.GetSubItemRect(row, column, cell)) return -1;
        const wxImage shot = uitest::GrabClientArea(list);
        int count = 0;
        for (int y = std::max(cell.y, 0); y < std::min(cell.GetBottom(), shot.GetHeight()); ++y)
            for (int x = std::max(cell.x, 0); x < std::min(cell.GetRight(), shot.GetWidth()); ++x)
                if (pass(shot, x, y)) ++count;
        return count;
    };
    const auto green = [](const wxImage& i, int x, int y) {
        return i.GetGreen(x, y) > 110 && i.GetRed(x, y) < 90 && i.GetBlue(x, y) < 90;
    };
    const auto orange = [](const wxImage& i, int x, int y) {
        return i.GetRed(x, y) > 200 && i.GetGreen(x, y) > 110 && i.GetGreen(x, y) < 170 &&
               i.GetBlue(x, y) < 90;
    };
    alice.selector->SetSelection(0);
    EXPECT_GT(picturePixels(alice.meetings->List(), 0, 2, green), 10) << "the check of an own meeting";
    for (Client* c : {&alice, &bob}) {
        CAllUserListCtrl& directory = c->users->List();
        ASSERT_TRUE(uitest::RunUiUntil(
            [&] {
                for (uint32_t user : {2001u, 2002u}) {
                    const long row = directory.FindItem(-1, std::to_string(user));
                    const MLItemRecord* r =
                        row < 0 ? nullptr : directory.Model().Record(static_cast<int>(row));
                    if (!r || r->images[3] != MainImages::kInMeeting) return false;
                }
                return true;
            },
            20000));
        c->selector->SetSelection(2);
        for (uint32_t user : {2001u, 2002u})
            EXPECT_GT(picturePixels(directory, directory.FindItem(-1, std::to_string(user)), 3, orange), 10)
                << "user " << user << " in the meeting";
    }
    Shoot("list-pages-pictures-cn");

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

    // The tab pictures follow the selector's width as it changes: shown while all three tabs fit with them
    // (else the strip would scroll and hide a tab), gone again when it narrows.
    alice.frame->SetSize(wxSize(700, 420));
    EXPECT_TRUE(uitest::RunUiUntil([&] { return alice.selector->GetPageImage(0) == 0; }, 5000)) << "wide";
    alice.frame->SetSize(wxSize(300, 420));
    EXPECT_TRUE(uitest::RunUiUntil([&] { return alice.selector->GetPageImage(0) == wxNOT_FOUND; }, 5000))
        << "narrow";
}

TEST_F(ListPagesTest, APasswordMeetingPromptsOnlyThoseNotRelatedToItAndCancelSendsNothing) {
    Client& alice = clients_[0];
    Client& bob = clients_[1];
    OpenBoth();
    if (HasFatalFailure()) return;

    // Two meetings behind passwords: bob is a participator of the second only.
    MeetingPlan plan = MeetingPlan::New();
    plan.SetCodePage(936);
    alice.core->CreateMeeting(2001, "Locked", "door", "", plan);
    plan.SetParticipators({2002});
    alice.core->CreateMeeting(2001, "Team", "gate", "", plan);
    for (Client* c : {&alice, &bob}) {
        c->core->RequestMeetingList(c->core->MeetingState().GetOwnUserId());
        ASSERT_TRUE(uitest::RunUiUntil([c] { return c->meetings->List().GetItemCount() == 2; }, 20000));
    }
    uint32_t locked = 0, team = 0;
    for (long row = 0; row < 2; ++row) {
        const uint32_t m = bob.meetings->List().MeetingAt(row);
        (bob.core->Meetings().GetMeetingName(m) == "Locked" ? locked : team) = m;
    }
    ASSERT_TRUE(locked != 0 && team != 0);

    // Double-clicks the meeting's row with the prompt answered by answer; what the prompt showed.
    const auto enter = [](Client& c, uint32_t meeting, const std::string& answer) {
        const long row = c.meetings->List().FindRow(meeting);
        EXPECT_GE(row, 0);
        c.meetings->List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Prompt seen;
        AnswerPrompt(seen, answer);
        c.meetings->OnDblclkMeeting();
        uitest::RunUiUntil([] { return false; }, 200);  // the answer runs here when there was no prompt
        return seen;
    };
    const auto inMeeting = [](Client& c, uint32_t meeting) {
        return uitest::RunUiUntil([&] { return c.core->MeetingState().GetMeetingId() == meeting; }, 20000);
    };

    // Not related: a masked prompt with OK greyed until something is typed; Cancel sends nothing.
    Prompt seen = enter(bob, locked, "");
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.masked);
    EXPECT_TRUE(seen.okGreyedWhileEmpty);
    EXPECT_TRUE(EnterRequests(*server_, 2002).empty()) << "a cancelled prompt enters nothing";
    EXPECT_EQ(bob.core->MeetingState().GetMeetingId(), 0u);

    // The typed password is what goes out, and the server lets bob in with it.
    seen = enter(bob, locked, "door");
    EXPECT_TRUE(seen.shown && seen.okGreyedWhileEmpty && seen.okAfterTyping);
    ASSERT_TRUE(inMeeting(bob, locked));
    EXPECT_EQ(EnterRequests(*server_, 2002), std::vector<std::string>{"door"});
    bob.core->LeaveMeeting(locked, 2002);
    ASSERT_TRUE(inMeeting(bob, 0));

    // A participator is not asked: the record's password goes out as the record holds it (the server
    // shows others only that there is one).
    MeetingInfo teamInfo;
    ASSERT_TRUE(bob.core->Meetings().GetMeetingInfo(team, teamInfo));
    ASSERT_TRUE(teamInfo.HasPassword());
    EXPECT_NE(teamInfo.Password(), "gate");
    seen = enter(bob, team, "wrong");
    EXPECT_FALSE(seen.shown);
    ASSERT_TRUE(inMeeting(bob, team));
    EXPECT_EQ(EnterRequests(*server_, 2002), (std::vector<std::string>{"door", teamInfo.Password()}));

    // Nor is the chairman, whose record holds the password itself.
    seen = enter(alice, locked, "wrong");
    EXPECT_FALSE(seen.shown);
    ASSERT_TRUE(inMeeting(alice, locked));
    EXPECT_EQ(EnterRequests(*server_, 2001), std::vector<std::string>{"door"});
}

}  // namespace

namespace {

// The pop-up menus of the list pages carry every command of their table, those past the toolkit's id range
// (32800 and up) as native stand-ins that map back to the command, each enabled as the rules say.
TEST(ListMenuPopup, EveryCommandIsAnItemWithinTheToolkitsIdRange) {
    ListMenuContext context;
    context.ownUser = 900000;
    context.inMeeting = true;
    for (const ListMenu menu : {ListMenu::kUserMenu, ListMenu::kAllUserMenu, ListMenu::kMeetControl}) {
        SCOPED_TRACE(static_cast<int>(menu));
        const std::unique_ptr<wxMenu> built = MakeListMenu(menu, context);
        std::vector<int> commands;
        for (const wxMenuItem* item : built->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            EXPECT_LT(item->GetId(), 0x7fff);
            const int command = mainmenus::ResourceId(item->GetId());
            commands.push_back(command);
            EXPECT_EQ(item->IsEnabled(), ListMenuItemEnabled(menu, command, context)) << command;
        }
        std::vector<int> expected;
        for (const ListMenuItem& item : ListMenuItems(menu))
            if (item.id != 0) expected.push_back(item.id);
        EXPECT_EQ(commands, expected);
    }
}

}  // namespace
