// The sliding notice, the note window and the tray icon on the display: the notice climbs from the bottom
// right corner, stays, and ends through its action (button or time-out); the note window shows a received
// note, turns into a composing window on Reply and sends what was typed; the tray icon lives without a tray.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/taskbar.h>

#include <fstream>
#include <iterator>
#include <string>

#include "DlgTip.h"
#include "NoteWnd.h"
#include "TrayIcon.h"
#include "UiTestSupport.h"
#include "base/LangText.h"
#include "sys/Paths.h"

namespace {

using uitest::GrabScreen;
using uitest::RunUiUntil;

struct CountingAction final : ITipAction {
    int* ok;
    int* cancel;
    CountingAction(int* o, int* c) : ok(o), cancel(c) {}
    void OnOK() override { ++*ok; }
    void OnCancel() override { ++*cancel; }
};

TEST(NoticeUi, SlidesInShowsItsTextAndEndsThroughItsAction) {
    ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0) << "the buttons' texts";
    uint32_t now = 1003;
    int ok = 0, cancel = 0;
    wxWindowID id = 0;
    {
        auto* tip = new CDlgTip(nullptr, [&now] { return now += 3; });
        id = tip->GetId();
        tip->SetStayTime(60000);
        tip->SetText(L"Ada \u65e5\u672c asks to speak.");
        tip->SetOKText("OK");
        tip->SetAction(std::make_unique<CountingAction>(&ok, &cancel));
        tip->Start();
        const wxRect screen = wxDisplay(0u).GetGeometry();
        const int startY = tip->GetPosition().y;
        EXPECT_EQ(startY, screen.height - TipMotion::kPeek);
        EXPECT_GE(screen.width - tip->GetRect().GetRight() - 1, 10);
        ASSERT_TRUE(RunUiUntil([&] { return !tip->Motion().Sliding(); }));
        EXPECT_LT(tip->GetRect().GetBottom(), screen.height - 18) << "arrived wholly on the screen";
        // Wait until the notice is drawn (its light face covers most of it: a black grab is not a notice),
        // then look for the blue text.
        wxImage shot;
        EXPECT_TRUE(RunUiUntil(
            [&] {
                shot = uitest::GrabClientArea(*tip);
                const int all = shot.GetWidth() * shot.GetHeight();
                return all > 0 && uitest::DarkPixels(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight()),
                                                     400) < all / 2;
            },
            3000))
            << "the notice is drawn";
        ASSERT_TRUE(shot.SaveFile((plat::DataFolder() / "notice.png").string(), wxBITMAP_TYPE_PNG));
        EXPECT_GT(uitest::DarkPixels(shot, wxRect(0, 0, shot.GetWidth(), 40), 400), 20) << "the blue text";
        tip->Press(1);
    }
    EXPECT_TRUE(RunUiUntil([&] { return wxWindow::FindWindowById(id) == nullptr; }, 3000));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 0);

    // A short stay: the time-out runs the action's cancel once.
    auto* quick = new CDlgTip(nullptr, [&now] { return now += 3; });
    quick->SetStayTime(30);
    quick->SetAction(std::make_unique<CountingAction>(&ok, &cancel));
    quick->Start();
    ASSERT_TRUE(RunUiUntil([&] { return cancel == 1; }));
    EXPECT_EQ(ok, 1);
    // Without an action a button only ends it.
    auto* bare = new CDlgTip(nullptr, [&now] { return now += 3; });
    const wxWindowID bareId = bare->GetId();
    bare->Start();
    bare->Press(2);
    EXPECT_TRUE(RunUiUntil([&] { return wxWindow::FindWindowById(bareId) == nullptr; }, 3000))
        << "the notice ends itself";
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 1) << "no action ran";
}

TEST(NoteWindowUi, ShowsAReceivedNoteRepliesAndSends) {
    std::vector<std::pair<uint32_t, std::string>> sent;
    auto* note = new CNoteDlg(nullptr, true, 2002, L"\u5c71\u7530", L"\u3053\u3093\u306b\u3061\u306f, Ada!",
                              [&](uint32_t user, const std::string& text) {
                                  sent.emplace_back(user, text);
                                  return 0;
                              });
    note->Show();
    wxButton* first = dynamic_cast<wxButton*>(note->FindWindow(wxID_OK));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsEnabled());
    wxImage shot;
    // Wait until the window is drawn (mostly light), then look for the note's dark text.
    EXPECT_TRUE(RunUiUntil(
        [&] {
            shot = uitest::GrabClientArea(*note);
            const int all = shot.GetWidth() * shot.GetHeight();
            return all > 0 &&
                   uitest::DarkPixels(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight()), 600) < all / 2;
        },
        5000))
        << "the window is drawn";
    ASSERT_TRUE(shot.SaveFile((plat::DataFolder() / "note-window.png").string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(uitest::DarkPixels(shot, wxRect(10, 60, shot.GetWidth() - 20, 60)), 30) << "the note's text";

    note->PressFirstButton();  // Reply
    EXPECT_TRUE(note->Replied());
    EXPECT_FALSE(first->IsEnabled()) << "nothing typed yet";
    EXPECT_TRUE(sent.empty());
    note->SetInput("thanks");
    EXPECT_TRUE(first->IsEnabled());
    const wxWindowID id = note->GetId();
    note->PressFirstButton();  // Send
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 2002u);
    EXPECT_EQ(sent[0].second, "thanks");
    RunUiUntil([&] { return wxWindow::FindWindowById(id) == nullptr; }, 3000);
}

}  // namespace

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::string ReadLog() {
    std::ifstream in(plat::DataFolder() / "log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A desktop without a tray: each hide with min_icon puts the icon on the tray again, and the log hears
// about the missing tray only the first time.
TEST(TrayIconUi, WithoutATraySaysSoOnceInTheLog) {
    if (wxTaskBarIcon::IsAvailable()) GTEST_SKIP() << "this display has a tray";
    const std::string line = "no system tray: the program runs without its tray icon.";
    const size_t before = Count(ReadLog(), line);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tray owner");
    const plat::ui::Hwnd owner = plat::ui::CreateTarget();
    {
        CNotifyIcon icon(*frame, [] { return static_cast<wxMenu*>(nullptr); });
        for (int hide = 0; hide < 3; ++hide) EXPECT_EQ(icon.Create(owner), -1) << "on no tray";
        EXPECT_EQ(Count(ReadLog(), line), before + 1);
        EXPECT_EQ(icon.OnLButtonDblClk(), 0) << "works without the tray";
    }
    plat::ui::DestroyTarget(owner);
    frame->Destroy();
}

}  // namespace
