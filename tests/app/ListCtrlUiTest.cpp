// The list control on screen: striped rows, a Korean row drawn with its own font while the system code
// page is 936, the stored bytes unchanged.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "UiTestSupport.h"
#include "base/CodePageInfo.h"
#include "controls/MLListCtrl.h"
#include "ui/CodePageFont.h"

namespace {

TEST(MLListCtrl, RowsAlternateTheirColoursAndShowTheirCodePage) {
    ASSERT_EQ(CodePageInfo::Instance().SystemCodePage(), 936);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0), wxSize(400, 300));
    auto* list = new CMLListCtrl(frame, 100, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    list->InsertColumn(0, "name", wxLIST_FORMAT_LEFT, 200);
    list->InsertColumn(1, "place", wxLIST_FORMAT_LEFT, 150, kMLDefaultCodePage);
    const wxColour stripes[] = {wxColour(255, 230, 230), wxColour(220, 235, 255)};
    list->SetColors(*wxBLACK, *wxWHITE, wxColour(0, 0, 128), 2, stripes);
    wxFont korean;
    ASSERT_TRUE(plat::ui::CreateCodePageFont(&korean, 949));
    list->AddFont(949, korean);
    const std::string hangul = "\xC7\xD1\xB1\xB9\xBE\xEE";  // "한국어" in 949
    list->InsertItem(0, "ada");
    list->InsertItem(1, hangul, 7);
    list->SetItemFont(1, 949);
    list->SetItemText(1, 1, "\xB1\xB1\xBE\xA9");  // "北京" in 936
    list->InsertItem(2, "ben");
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    uitest::RunUiUntil([] { return false; }, 400);

    EXPECT_EQ(list->GetItemText(1), hangul);
    EXPECT_EQ(list->GetItemData(1), 7u);
    EXPECT_EQ(list->GetItemFont(1), 949);
    EXPECT_EQ(list->wxListCtrl::GetItemText(1, 0), wxString::FromUTF8("한국어"));
    EXPECT_EQ(list->wxListCtrl::GetItemText(1, 1), wxString::FromUTF8("北京"));

    const wxImage shot = uitest::GrabClientArea(*list);
    shot.SaveFile(std::string(::testing::TempDir()) + "/mllist.png", wxBITMAP_TYPE_PNG);
    for (int row = 0; row < 3; ++row) {
        wxRect r;
        ASSERT_TRUE(list->GetItemRect(row, r));
        const wxColour want = stripes[row % 2];
        // A pixel at the right end of the second column, where no text reaches.
        const int x = 340, y = r.y + r.height / 2;
        EXPECT_EQ(wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)), want)
            << "row " << row;
        if (row == 1) {
            EXPECT_GT(uitest::DarkPixels(shot, wxRect(r.x, r.y, 150, r.height), 300), 20) << "text drawn";
        }
    }
    frame->Destroy();
}

}  // namespace
