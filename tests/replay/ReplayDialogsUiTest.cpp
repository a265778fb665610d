// The replay dialog and the record options dialog under Xvfb, with the English texts: the slider follows
// the progress messages and a release jumps; the options give the proposed file in the record folder,
// one file or several; each window is saved as a picture for a look.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "CoreReplayHost.h"
#include "RecordBrowse.h"
#include "RecordPlayDlg.h"
#include "base/LangText.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"

namespace {

TEST(ReplayDialogs, TheSliderFollowsTheProgressAndAReleaseJumps) {
    ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    auto* dialog = new CRecordPlayDlg(frame);
    dialog->SetLang("RecordPlay");
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "Replay control");
    std::vector<int> jumps;
    dialog->SetSeek([&jumps](int percent) { jumps.push_back(percent); });
    dialog->Show();
    plat::ui::PostMessage(dialog->Handle(), WM_REPLAYPROGRESS, 42, 0);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return dialog->Slider()->GetValue() == 42; }));
    plat::ui::PostMessage(dialog->Handle(), WM_REPLAYPROGRESS, 400, 0);  // out of range: ignored
    uitest::RunUiUntil([] { return false; }, 300);
    EXPECT_EQ(dialog->Slider()->GetValue(), 42);
    uitest::GrabClientArea(*dialog).SaveFile((plat::DataFolder() / "replay-dialog.png").string(),
                                             wxBITMAP_TYPE_PNG);
    dialog->Slider()->SetValue(75);
    dialog->OnReleased();
    EXPECT_EQ(jumps, std::vector<int>{75});
    frame->Destroy();
}

TEST(ReplayDialogs, TheOptionsGiveTheProposedFileAndTheSplitting) {
    ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    RecordOptions options;
    auto* browse = new CRecordBrowse(frame, options, "Parlevo");
    EXPECT_EQ(browse->GetTitle().utf8_string(), "Record options");
    browse->TakeFolder("/tmp/records");
    const std::string shown =
        static_cast<wxTextCtrl*>(browse->FindWindow(CRecordBrowse::IDC_PATH))->GetValue().utf8_string();
    EXPECT_EQ(shown, "/tmp/records/" + browse->ProposedName());
    EXPECT_EQ(browse->ProposedName().rfind("Parlevo(", 0), 0u);
    browse->Show();
    uitest::RunUiUntil([] { return false; }, 300);
    uitest::GrabClientArea(*browse).SaveFile((plat::DataFolder() / "record-options.png").string(),
                                             wxBITMAP_TYPE_PNG);
    browse->OnOK();
    EXPECT_EQ(options.path, "/tmp/records/" + browse->ProposedName());
    EXPECT_EQ(options.split, 0);
    // Several files of 5 minutes; then 0 minutes, which is one file.
    static_cast<wxRadioButton*>(browse->FindWindow(CRecordBrowse::IDC_SEVERAL))->SetValue(true);
    static_cast<wxTextCtrl*>(browse->FindWindow(CRecordBrowse::IDC_MINUTES))->ChangeValue("5");
    browse->OnOK();
    EXPECT_EQ(options.split, 1);
    EXPECT_EQ(options.minutesPerFile, 5);
    static_cast<wxTextCtrl*>(browse->FindWindow(CRecordBrowse::IDC_MINUTES))->ChangeValue("0");
    browse->OnOK();
    EXPECT_EQ(options.split, 0);
    frame->Destroy();
}

}  // namespace
