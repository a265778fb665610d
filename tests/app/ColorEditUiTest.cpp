// The self-drawn text box on screen: newest line on top, a Korean line drawn with its own font.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "UiTestSupport.h"
#include "controls/ColorEditWnd.h"
#include "controls/NativeEdit.h"

namespace {

TEST(ColorEditWnd, DrawsNewestLineFirstAndEachLineInItsScript) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "edit", wxPoint(0, 0), wxSize(320, 200));
    // The frame is the box's parent and deletes it with itself, so the test destroys only the
    // frame.
    auto* box = new ColorEditWnd(frame, 101);
    box->AddLine("oldest line");
    box->AddLineW(L"\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8");  // Korean
    box->AddLine("newest line");
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    // The condition never holds, so this is a plain wait of 300 ms during which events still run
    // and the box gets painted before it is photographed.
    uitest::RunUiUntil([] { return false; }, 300);
    EXPECT_EQ(box->GetLineCount(), 3);
    EXPECT_EQ(box->Model().Displayed().Get(0), L"newest line");
    const wxImage shot = uitest::GrabClientArea(*box);
    shot.SaveFile(std::string(::testing::TempDir()) + "/coloredit.png", wxBITMAP_TYPE_PNG);
    const int width = box->GetClientSize().x;
    // Each line takes a band 16 pixels high, starting 10 pixels from the left. The newest line is
    // in the band at 0 and the oldest in the band at 32.
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(uitest::DarkPixels(shot, wxRect(10, line * 16, width - 10, 16)), 15) << "line " << line;
    EXPECT_EQ(uitest::DarkPixels(shot, wxRect(10, 4 * 16, width - 10, 16)), 0) << "nothing below";
    EXPECT_FALSE(box->Copy()) << "no selection";
    frame->Destroy();
}

// Both kinds of box through the interface the program uses: newest line first, SetText replaces all.
TEST(CreateEdit, EitherKindKeepsNewestFirstAndSetTextReplaces) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "edits", wxPoint(0, 0), wxSize(320, 200));
    // Called without its third argument, CreateEdit is expected to pick the native control. The
    // returned pointer is a temporary that lives to the end of this statement, so the cast sees a
    // live box.
    EXPECT_NE(dynamic_cast<NativeEdit*>(CreateEdit(frame, 100).get()), nullptr)
        << "wide-text control present";
    for (bool native : {true, false}) {
        SCOPED_TRACE(native ? "native" : "self-drawn");
        // The box is released at the end of its pass, before the frame it sits in is destroyed.
        std::unique_ptr<IEditBox> box = CreateEdit(frame, 101, native);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(native, dynamic_cast<NativeEdit*>(box.get()) != nullptr);
        EXPECT_EQ(box->GetHwnd()->GetParent(), frame);
        EXPECT_EQ(box->GetHwnd()->GetId(), 101);
        box->GetHwnd()->SetSize(wxSize(300, 150));  // wide enough that no line wraps
        // The text of a line is read differently for each kind, so the lambda finds out which one
        // it has and the checks below can be shared.
        auto line = [&](int n) -> std::wstring {
            if (auto* edit = dynamic_cast<NativeEdit*>(box.get()))
                return edit->Window()->GetLineText(n).ToStdWstring();
            return dynamic_cast<ColorEditWnd*>(box.get())->Model().Displayed().Get(n);
        };
        box->AddLine("A");
        box->AddLine("B");
        box->AddLineW(L"C");
        EXPECT_EQ(box->GetLineCount(), 3);
        EXPECT_EQ(line(0), L"C");
        EXPECT_EQ(line(2), L"A");
        box->SetText(L"first\nsecond");
        EXPECT_EQ(box->GetLineCount(), 2);
        EXPECT_EQ(line(0), L"first");
        EXPECT_EQ(line(1), L"second");
        box->Clear();
        EXPECT_EQ(box->GetLineCount(), 0);
    }
    frame->Destroy();
}

}  // namespace
