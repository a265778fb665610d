// The self-drawn text box on screen: newest line on top, a Korean line drawn with its own font.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "UiTestSupport.h"
#include "controls/ColorEditWnd.h"

namespace {

TEST(ColorEditWnd, DrawsNewestLineFirstAndEachLineInItsScript) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "edit", wxPoint(0, 0), wxSize(320, 200));
    auto* box = new ColorEditWnd(frame, 101);
    box->AddLine("oldest line");
    box->AddLineW(L"\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8");  // Korean
    box->AddLine("newest line");
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    uitest::RunUiUntil([] { return false; }, 300);
    EXPECT_EQ(box->GetLineCount(), 3);
    EXPECT_EQ(box->Model().Displayed().Get(0), L"newest line");
    const wxImage shot = uitest::GrabClientArea(*box);
    shot.SaveFile(std::string(::testing::TempDir()) + "/coloredit.png", wxBITMAP_TYPE_PNG);
    const int width = box->GetClientSize().x;
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(uitest::DarkPixels(shot, wxRect(10, line * 16, width - 10, 16)), 15) << "line " << line;
    EXPECT_EQ(uitest::DarkPixels(shot, wxRect(10, 4 * 16, width - 10, 16)), 0) << "nothing below";
    EXPECT_FALSE(box->Copy()) << "no selection";
    frame->Destroy();
}

}  // namespace
