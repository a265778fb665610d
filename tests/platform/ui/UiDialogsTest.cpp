// Message boxes and dialogs answered by the responder, template dialogs and their control helpers, fonts
// by code page and the folder chooser.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "UiTestSupport.h"
#include "msg/MessageBox.h"
#include "msg/MessageLoop.h"
#include "sys/Paths.h"
#include "ui/CodePageFont.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"
#include "ui/FolderChooser.h"
#include "ui/ModalResponder.h"

namespace {

using namespace plat::ui;

// Each row asks for a box in MB_ terms, checks the wx style it was built with, and answers with a
// wx button id that must come back as an ID constant. Closing a box reports wxID_CANCEL, which has
// to become a button the box really has: IDOK for a lone OK, IDNO for Yes/No, IDCANCEL where
// Cancel exists.
TEST(WxMessageBox, TheResponderAnswersAndTheButtonsMapBack) {
    struct Case {
        unsigned style;
        long expectFlags;
        int answer;  // what the "user" pressed
        int expect;
    };
    // clang-format off
    const Case cases[] = {
        {MB_OK, wxOK, wxID_OK, IDOK},
        {MB_OK | MB_ICONERROR, wxOK | wxICON_ERROR, wxID_CANCEL, IDOK},  // closed: its only button
        {MB_OKCANCEL, wxOK | wxCANCEL, wxID_CANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, wxYES_NO | wxICON_QUESTION, wxID_YES, IDYES},
        {MB_YESNO, wxYES_NO, wxID_CANCEL, IDNO},
        {MB_YESNOCANCEL | MB_ICONWARNING, wxYES_NO | wxCANCEL | wxICON_WARNING, wxID_NO, IDNO},
        {MB_YESNOCANCEL, wxYES_NO | wxCANCEL, wxID_CANCEL, IDCANCEL},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Stays 0 if the dialog is not a wxMessageDialog, and the flag check below then fails.
        long flags = 0;
        ModalResponder responder([&](wxDialog& dlg) {
            if (auto* box = dynamic_cast<wxMessageDialog*>(&dlg)) flags = box->GetMessageDialogStyle();
            return c.answer;
        });
        EXPECT_EQ(MessageBox("Lost connection, 重新连接?", "Parlevo", c.style), c.expect) << c.style;
        // Only the expected bits must be present; wxWidgets may add others to the style.
        EXPECT_EQ(flags & c.expectFlags, c.expectFlags) << c.style;
        auto seen = responder.Seen();
        // The responder is created anew for each row, so exactly one dialog is recorded; the
        // assertion also guards the indexing below.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, "Lost connection, 重新连接?");
        EXPECT_EQ(seen[0].title, "Parlevo");
    }
}

TEST(WxMessageBox, AWorkerThreadsBoxIsShownOnTheUiThread) {
    bool onMain = false;
    ModalResponder responder([&](wxDialog&) {
        onMain = wxIsMainThread();
        return wxID_YES;
    });
    // Zero means "not answered yet", which works because IDYES is not zero.
    std::atomic<int> result{0};
    std::thread worker([&] { result = MessageBox("Accept the file?", "File", MB_YESNO); });
    // The UI thread has to serve messages while the worker is blocked in its box. Joining first
    // would leave both threads waiting for each other.
    EXPECT_TRUE(WaitWithMessages([&] { return result.load() != 0; }, 10000));
    worker.join();
    EXPECT_EQ(result, IDYES);
    EXPECT_TRUE(onMain);
}

// The tests use 4242 as an id that no control has, so it must stay unused here.
enum : int {
    IDC_NAME = 1001,
    IDC_REMEMBER = 1002,
    IDC_MODE_A = 1003,
    IDC_MODE_B = 1004,
    IDC_HINT = 1005,
    IDC_APPLY = 1006,
    IDC_PWD = 1007,
    IDC_SERVER = 1008
};

// After the title come the dialog's width and height, then each control's kind, id, text, x, y,
// width, height and optional flags, all measures in dialog units. kGroup on the first radio button
// starts the group that the second one joins, and the labels with id -1 are not meant to be looked
// up.
const DialogTemplate kLoginTemplate{"Login",
                                    186,
                                    95,
                                    {
                                        {ControlKind::Label, -1, "User name:", 7, 9, 50, 8},
                                        {ControlKind::Edit, IDC_NAME, "anonymous", 60, 7, 119, 14},
                                        {ControlKind::Edit, IDC_PWD, "", 60, 25, 119, 14, kPassword},
                                        {ControlKind::CheckBox, IDC_REMEMBER, "Remember", 7, 44, 80, 10},
                                        {ControlKind::RadioButton, IDC_MODE_A, "TCP", 7, 58, 40, 10, kGroup},
                                        {ControlKind::RadioButton, IDC_MODE_B, "Proxy", 50, 58, 40, 10},
                                        {ControlKind::Label, IDC_HINT, "hint", 95, 44, 84, 8, kHidden},
                                        {ControlKind::ComboBox, IDC_SERVER, "", 95, 56, 84, 60, kReadOnly},
                                        {ControlKind::Button, IDC_APPLY, "Apply", 7, 74, 50, 14, kDisabled},
                                        {ControlKind::DefaultButton, IDOK, "OK", 75, 74, 50, 14},
                                        {ControlKind::Button, IDCANCEL, "Cancel", 129, 74, 50, 14},
                                    }};

// A horizontal unit is a quarter of the base width and a vertical unit an eighth of the base
// height, so x = 7 gives 7 * 6 / 4 = 10.5 and y = 7 gives 7 * 13 / 8 = 11.375. Sizes are rounded
// on their own, not taken from rounded edges: a width of 3 at x = 1 becomes 4.5 -> 5, while the
// edges 1 and 4 would round to 2 and 6 and give 4.
TEST(DialogUnits, ConvertLikeTheDesignFont) {
    const DialogBaseUnits base{6, 13};
    struct Case {
        wxRect units, pixels;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 4, 8}, {0, 0, 6, 13}},
        {{7, 7, 50, 14}, {11, 11, 75, 23}},  // 10.5 -> 11, 11.375 -> 11, 22.75 -> 23
        {{1, 1, 3, 5}, {2, 2, 5, 8}},        // 1.5 -> 2, 1.625 -> 2, 4.5 -> 5, 8.125 -> 8
        {{-2, -4, 0, 0}, {-3, -7, 0, 0}},    // halves away from zero
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(DialogUnitsToPixels(c.units, base), c.pixels) << c.units.x;
}

TEST(TemplateDialog, ControlsAreFoundByIdWhereTheTableSaysAndTheHelpersWork) {
    TemplateDialog dlg(nullptr, kLoginTemplate);
    // The base units come from the font in use, so only lower bounds are checked and expected
    // positions are computed through MapDialogRect.
    const DialogBaseUnits base = dlg.BaseUnits();
    EXPECT_GT(base.x, 3);
    EXPECT_GT(base.y, 8);
    // The template's size describes the client area; title bar and borders come on top of it.
    EXPECT_EQ(dlg.GetClientSize(), dlg.MapDialogRect(wxRect(0, 0, 186, 95)).GetSize());

    auto* name = dynamic_cast<wxTextCtrl*>(GetDlgItem(&dlg, IDC_NAME));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetPosition(), dlg.MapDialogRect(wxRect(60, 7, 119, 14)).GetPosition());
    EXPECT_EQ(dlg.FindWindow(IDC_NAME), name);
    EXPECT_NE(dynamic_cast<wxButton*>(GetDlgItem(&dlg, IDOK)), nullptr);
    EXPECT_EQ(GetDlgItem(&dlg, 4242), nullptr);
    // The template does hold a label with id -1, yet looking up -1 must find nothing.
    EXPECT_EQ(GetDlgItem(&dlg, -1), nullptr);

    EXPECT_EQ(GetDlgItemText(&dlg, IDC_NAME), "anonymous");
    EXPECT_TRUE(SetDlgItemText(&dlg, IDC_NAME, "张三"));
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_NAME), "张三");
    // The hint is still hidden at this point: text can be set and read without showing the
    // control.
    EXPECT_TRUE(SetDlgItemText(&dlg, IDC_HINT, "提示"));
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_HINT), "提示");
    EXPECT_TRUE(GetDlgItem(&dlg, IDC_PWD)->HasFlag(wxTE_PASSWORD));

    EXPECT_FALSE(IsDlgButtonChecked(&dlg, IDC_REMEMBER));
    EXPECT_TRUE(CheckDlgButton(&dlg, IDC_REMEMBER, true));
    EXPECT_TRUE(IsDlgButtonChecked(&dlg, IDC_REMEMBER));
    // Neither radio button has been checked by the test so far; checking the second must leave the
    // first one off.
    EXPECT_TRUE(CheckDlgButton(&dlg, IDC_MODE_B, true));
    EXPECT_TRUE(IsDlgButtonChecked(&dlg, IDC_MODE_B));
    EXPECT_FALSE(IsDlgButtonChecked(&dlg, IDC_MODE_A));  // same group
    EXPECT_FALSE(CheckDlgButton(&dlg, IDC_NAME, true));  // not a button
    EXPECT_TRUE(CheckDlgButton(&dlg, IDC_REMEMBER, false));
    EXPECT_FALSE(IsDlgButtonChecked(&dlg, IDC_REMEMBER));
    // A radio button is not cleared on its own: the helper must not claim it was.
    EXPECT_EQ(CheckDlgButton(&dlg, IDC_MODE_B, false), !IsDlgButtonChecked(&dlg, IDC_MODE_B));

    // A drop-down list takes only texts of its items.
    auto* server = dynamic_cast<wxComboBox*>(GetDlgItem(&dlg, IDC_SERVER));
    ASSERT_NE(server, nullptr);
    // The template gives the list no items, so they have to be added before a text can be
    // selected.
    server->Append("north");
    server->Append(wxString::FromUTF8("南方"));
    EXPECT_TRUE(SetDlgItemText(&dlg, IDC_SERVER, "南方"));
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_SERVER), "南方");
    // A refused text leaves the earlier selection in place, as the next line checks.
    EXPECT_FALSE(SetDlgItemText(&dlg, IDC_SERVER, "west"));
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_SERVER), "南方");

    EXPECT_FALSE(GetDlgItem(&dlg, IDC_HINT)->IsShown());
    EXPECT_TRUE(ShowDlgItem(&dlg, IDC_HINT, true));
    EXPECT_TRUE(GetDlgItem(&dlg, IDC_HINT)->IsShown());
    EXPECT_FALSE(GetDlgItem(&dlg, IDC_APPLY)->IsEnabled());
    EXPECT_TRUE(EnableDlgItem(&dlg, IDC_APPLY, true));
    EXPECT_TRUE(GetDlgItem(&dlg, IDC_APPLY)->IsEnabled());
    // With an unknown id the helpers return false instead of failing on a missing control.
    EXPECT_FALSE(EnableDlgItem(&dlg, 4242, true));
    EXPECT_FALSE(SetDlgItemText(&dlg, 4242, "x"));
}

// Sends the button's event straight to its handler. ProcessEvent is synchronous, so the command
// has run when this returns, and callers can check its effect on the next line. The id must belong
// to an existing control.
void Click(wxWindow* dlg, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(GetDlgItem(dlg, id));
    GetDlgItem(dlg, id)->GetEventHandler()->ProcessEvent(click);
}

TEST(TemplateDialog, ButtonsEndTheModalRunWithTheirIdsAndCommandsRun) {
    {
        TemplateDialog dlg(nullptr, kLoginTemplate);
        // DoModal blocks, so the click is queued beforehand and runs once the modal loop handles
        // pending calls. No command is bound to IDCANCEL here, so the button ends the dialog with
        // its own id.
        dlg.CallAfter([&] { Click(&dlg, IDCANCEL); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        TemplateDialog dlg(nullptr, kLoginTemplate);
        int applied = 0;
        dlg.OnCommand(IDC_APPLY, [&] { ++applied; });
        // A bound command replaces the default ending: the dialog closes only if the handler calls
        // EndDialog itself.
        dlg.OnCommand(IDOK, [&] {
            if (GetDlgItemText(&dlg, IDC_NAME).empty()) return;  // stays open
            dlg.EndDialog(IDOK);
        });
        dlg.CallAfter([&] {
            EnableDlgItem(&dlg, IDC_APPLY, true);
            Click(&dlg, IDC_APPLY);
            SetDlgItemText(&dlg, IDC_NAME, "");
            Click(&dlg, IDOK);
            // The click with an empty name returned early, so the dialog is still running; the
            // second click, with "li", ends it.
            EXPECT_TRUE(dlg.IsModal());
            SetDlgItemText(&dlg, IDC_NAME, "li");
            Click(&dlg, IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(applied, 1);
    }
    {
        // Under the responder the dialog is answered without being shown.
        ModalResponder responder([](wxDialog&) { return IDOK; });
        TemplateDialog dlg(nullptr, kLoginTemplate);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ASSERT_EQ(responder.Seen().size(), 1u);
        EXPECT_EQ(responder.Seen()[0].title, "Login");
    }
}

TEST(TemplateDialog, ClosingADialogWithoutACancelButtonEndsItWithIdCancel) {
    const DialogTemplate tmpl{"Notice", 100, 40, {{ControlKind::DefaultButton, IDOK, "OK", 25, 20, 50, 14}}};
    {
        TemplateDialog dlg(nullptr, tmpl);
        // Closing must end the run with IDCANCEL even though the template has no button with that
        // id.
        dlg.CallAfter([&] { dlg.Close(); });  // the title bar's close box
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        // The responder answers with the wxWidgets id, which DoModal has to translate to IDCANCEL.
        ModalResponder responder([](wxDialog&) { return wxID_CANCEL; });
        TemplateDialog dlg(nullptr, tmpl);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
}

// wxEVT_CHAR_HOOK is the event wxWidgets sends before ordinary key handling, which is where
// dialogs catch Escape. It is processed at once, so the caller sees the result on return.
void PressEscape(wxWindow* dlg) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(dlg);
    dlg->GetEventHandler()->ProcessEvent(key);
}

TEST(TemplateDialog, EscapeIsTheCancelCommandWithOrWithoutACancelButton) {
    const DialogTemplate bare{"Notice", 100, 40, {{ControlKind::DefaultButton, IDOK, "OK", 25, 20, 50, 14}}};
    {
        TemplateDialog dlg(nullptr, bare);
        dlg.CallAfter([&] { PressEscape(&dlg); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        // A bound cancel command runs instead (and may keep the dialog open).
        TemplateDialog dlg(nullptr, kLoginTemplate);
        int cancels = 0;
        dlg.OnCommand(IDCANCEL, [&] {
            // The first Escape raises the count to 1 and leaves the dialog open; the second raises
            // it to 2 and ends it.
            if (++cancels == 2) dlg.EndDialog(IDCANCEL);
        });
        dlg.CallAfter([&] {
            PressEscape(&dlg);
            EXPECT_TRUE(dlg.IsModal());
            PressEscape(&dlg);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(cancels, 2);
    }
}

TEST(TemplateDialog, IsAMessageTargetWhileItExists) {
    // Declared outside the block so that the handle can still be tried after the dialog is
    // destroyed.
    Hwnd handle;
    std::atomic<int> got{0};
    {
        TemplateDialog dlg(nullptr, kLoginTemplate);
        handle = dlg.Handle();
        SetHandler(handle, WM_USER + 3, [&](WPARAM w, LPARAM) -> LRESULT {
            SetDlgItemText(&dlg, IDC_NAME, "from worker");
            // The value is stored after the text is set, so once the loop below sees 9 the text is
            // in place.
            return got = static_cast<int>(w);
        });
        std::thread worker([&] { PostMessage(handle, WM_USER + 3, 9, 0); });
        // Joining before the loop runs is fine because a post only queues the message; a send
        // would wait for the UI thread.
        worker.join();
        EXPECT_TRUE(uitest::RunUiUntil([&] { return got == 9; }));
        EXPECT_EQ(GetDlgItemText(&dlg, IDC_NAME), "from worker");
    }
    // Destroying the dialog ended its life as a target, so the old handle is unknown and a post to
    // it is refused.
    EXPECT_FALSE(IsTarget(handle));
    EXPECT_FALSE(PostMessage(handle, WM_USER + 3, 1, 0));
}

TEST(CodePageFont, EachRecordCodePageGetsAFontCoveringItsScript) {
    struct Case {
        int codePage;
        FontCharset charset;
    };
    const Case cases[] = {{936, FontCharset::GB2312},
                          {950, FontCharset::ChineseBig5},
                          {932, FontCharset::ShiftJis},
                          {949, FontCharset::Hangul},
                          {1252, FontCharset::Default}};
    for (const auto& c : cases) {
        wxFont font;
        ASSERT_TRUE(CreateCodePageFont(&font, c.codePage)) << c.codePage;
        ASSERT_TRUE(font.IsOk());
        // The expected face is looked up at run time, so the test names no particular font, but a
        // family for each charset has to be installed.
        const std::string expected = FindFontFamily("", c.charset);
        EXPECT_FALSE(expected.empty()) << c.codePage;
        EXPECT_EQ(font.GetFaceName().utf8_string(), expected) << c.codePage;
        EXPECT_EQ(font.GetPixelSize().GetHeight(), 12) << c.codePage;
        EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    }
}

TEST(CodePageFont, ATryFindsOnlyInstalledFacesThatCoverTheCharset) {
    // A size and face set in advance make any change by a failed try visible. The test needs
    // DejaVu Sans installed.
    const wxFont before(wxFontInfo(20).FaceName("DejaVu Sans"));
    wxFont out = before;
    EXPECT_FALSE(TryCreateFont(&out, "No Such Face At All", FontCharset::Default));
    // A name of 32 characters is one over the limit.
    EXPECT_FALSE(TryCreateFont(&out, std::string(32, 'A'), FontCharset::Default));  // over 31 characters
    EXPECT_FALSE(TryCreateFont(&out, "DejaVu Sans", FontCharset::GB2312));          // no Chinese in it
    EXPECT_TRUE(out == before);                                                     // untouched
    EXPECT_TRUE(TryCreateFont(&out, "DejaVu Sans", FontCharset::Default));
    EXPECT_EQ(out.GetFaceName(), "DejaVu Sans");
}

TEST(FolderChooser, ReturnsTheChosenFolderOrNothingWhenCancelled) {
    const std::string folder = plat::DataFolder().string();
    // The responder reads this by reference, so changing it between the two calls turns acceptance
    // into cancelling.
    bool accept = true;
    long style = 0;
    ModalResponder responder([&](wxDialog& dlg) -> int {
        auto* chooser = dynamic_cast<wxDirDialog*>(&dlg);
        // Any other kind of dialog is cancelled and leaves style at 0, which fails the checks
        // below.
        if (!chooser) return wxID_CANCEL;
        style = chooser->GetWindowStyle();
        if (!accept) return wxID_CANCEL;
        // Shown for real: the "user" goes to the folder and accepts it.
        chooser->SetPath(wxString::FromUTF8(folder));
        // The accept is queued so that it runs inside the dialog's own event loop, after it has
        // been shown. Returning wxID_NONE tells the responder to give no answer and let the dialog
        // run.
        chooser->CallAfter([chooser] { chooser->GTKOnAccept(); });
        return wxID_NONE;
    });
    EXPECT_EQ(BrowseForFolder(nullptr), folder);
    EXPECT_TRUE(style & wxDD_DIR_MUST_EXIST);
    accept = false;
    EXPECT_EQ(BrowseForFolder(nullptr), "");
    // Both runs are recorded, the one shown for real as well as the one answered with cancel.
    EXPECT_EQ(responder.Seen().size(), 2u);
}

}  // namespace
