// The list control on screen: striped rows, a Korean row drawn with its own font while the system code
// page is 936, the stored bytes unchanged; the header's headings and column images where the columns are.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdint>

#include "UiTestSupport.h"
#include "base/CodePageInfo.h"
#include "controls/MLListCtrl.h"
#include "ui/CodePageFont.h"

namespace {

TEST(MLListCtrl, RowsAlternateTheirColoursAndShowTheirCodePage) {
    // The second column's bytes are expected to be read in the system code page, so with another
    // one the checks below would mean nothing and the test stops here.
    ASSERT_EQ(CodePageInfo::Instance().SystemCodePage(), 936);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0), wxSize(400, 300));
    auto* list = new CMLListCtrl(frame, 100, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    list->InsertColumn(0, "name", wxLIST_FORMAT_LEFT, 200);
    // The flag makes this column use the system code page whatever font its row has. Row 1 below
    // is set to 949, yet its place is given in 936 and must still come out right.
    list->InsertColumn(1, "place", wxLIST_FORMAT_LEFT, 150, kMLDefaultCodePage);
    const wxColour stripes[] = {wxColour(255, 230, 230), wxColour(220, 235, 255)};
    list->SetColors(*wxBLACK, *wxWHITE, wxColour(0, 0, 128), 2, stripes);
    wxFont korean;
    ASSERT_TRUE(plat::ui::CreateCodePageFont(&korean, 949));
    // Fonts are stored under their code page, the same number that SetItemFont later gives a row
    // to choose its font.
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

    // The list's own GetItemText returns the bytes as they were stored, while the wxListCtrl one
    // gives the decoded text on screen. Both are checked, because drawing in another code page
    // must not change what callers read back.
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
    const auto pixel = [](const wxImage& img, int x, int y) {
        return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
    };
    // Below the last row the stripes go on where a fourth and a fifth row would be.
    wxRect last;
    ASSERT_TRUE(list->GetItemRect(2, last));
    // With three rows, the first stripe below them counts as row 3 and takes stripes[1], the next
    // as row 4 and takes stripes[0]. Two points are read so that the stripe is known to span both
    // columns.
    for (int below = 1; below <= 2; ++below) {
        const int y = last.y + below * last.height + last.height / 2;
        // Stops the test before a pixel outside the picture is read, should the rows be taller
        // than expected.
        ASSERT_LT(y, shot.GetHeight());
        EXPECT_EQ(pixel(shot, 340, y), stripes[(2 + below) % 2]) << "stripe " << below << " below the rows";
        EXPECT_EQ(pixel(shot, 20, y), stripes[(2 + below) % 2]) << "stripe " << below << " below the rows";
    }

    // A selected row: the selection colour over the whole row, its text in the selected-text colour.
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->Refresh();
    uitest::RunUiUntil([] { return false; }, 300);
    const wxImage selected = uitest::GrabClientArea(*list);
    selected.SaveFile(std::string(::testing::TempDir()) + "/mllist-selected.png", wxBITMAP_TYPE_PNG);
    wxRect r2;
    ASSERT_TRUE(list->GetItemRect(2, r2));
    // x 340 lies in the second column and x 190 near the right end of the first, both clear of
    // text, so together they show that the selection covers more than the first column.
    EXPECT_EQ(pixel(selected, 340, r2.y + r2.height / 2), wxColour(0, 0, 128));
    EXPECT_EQ(pixel(selected, 190, r2.y + r2.height / 2), wxColour(0, 0, 128));
    // The row's usual stripe, (255, 230, 230), would also count as light. The count stands for
    // white text only because the two checks before it found the background dark blue.
    int light = 0;
    for (int y = r2.y; y < r2.GetBottom(); ++y)
        for (int x = 0; x < 150; ++x)
            if (selected.GetRed(x, y) > 200 && selected.GetGreen(x, y) > 200 && selected.GetBlue(x, y) > 200)
                ++light;
    EXPECT_GT(light, 10) << "the text of the selected row in white";
    EXPECT_EQ(pixel(selected, 340, last.y - last.height / 2), stripes[1]) << "the row above stays striped";
    frame->Destroy();
}

// Where the pixels that pass the test lie in the picture; empty when none do.
wxRect Extent(const wxImage& shot, const wxRect& within,
              bool (*pass)(unsigned char, unsigned char, unsigned char)) {
    // The edges start at opposite extremes so that the first matching pixel sets all four. If none
    // matches, right stays -1, which is how the empty result is recognised.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    // The search area is clipped to the picture so that no pixel outside it is read. GetBottom and
    // GetRight name the last row and column inside the rectangle, hence the <= in both loops.
    for (int y = std::max(within.y, 0); y <= std::min(within.GetBottom(), shot.GetHeight() - 1); ++y)
        for (int x = std::max(within.x, 0); x <= std::min(within.GetRight(), shot.GetWidth() - 1); ++x)
            if (pass(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y))) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // Both corners belong to the rectangle: pixels from x 102 to 117 give a width of 16. The
    // result is in the picture's coordinates, not relative to the area searched.
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}
// Loose enough to take in softened edges of the red heading text, while grey, white and the blue
// image all fail it.
bool Reddish(unsigned char r, unsigned char g, unsigned char b) {
    return r > 150 && g < 130 && b < 130;
}
bool Blue(unsigned char r, unsigned char g, unsigned char b) {
    return b > 200 && r < 60 && g < 60;
}
wxBitmap BlueSquare() {
    wxImage square(16, 16);
    square.SetRGB(wxRect(0, 0, 16, 16), 0, 0, 255);
    return wxBitmap(square);
}

TEST(MLHeaderCtrl, DrawsHeadingsAndColumnImagesWhereTheColumnsAre) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "header", wxPoint(0, 0), wxSize(240, 160));
    auto* list = new CMLListCtrl(frame, 100, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    wxImageList images(16, 16, true, 1);
    images.Add(BlueSquare());
    list->SetSmallImages(&images);
    // The first heading is long enough to run under the image if it were not clipped before it.
    list->InsertColumn(0, wxString('W', 30), wxLIST_FORMAT_LEFT, 120);
    list->InsertColumn(1, "name", wxLIST_FORMAT_LEFT, 150);
    wxListItem withImage;
    // The mask limits the change to the image, so the heading and width given to InsertColumn
    // stay.
    withImage.SetMask(wxLIST_MASK_IMAGE);
    withImage.SetImage(0);
    list->SetColumn(0, withImage);
    list->InsertItem(0, "ada");
    list->SetItemText(0, 1, "ben");
    wxWindow* header = list->Header().Window();
    ASSERT_NE(header, nullptr);
    // Red text can be told apart from the blue image and from a grey or white background, which
    // lets Extent find each on its own.
    header->SetForegroundColour(wxColour(230, 0, 0));
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    const auto shoot = [&](const char* name) {
        header->Refresh();
        uitest::RunUiUntil([] { return false; }, 300);
        const wxImage shot = uitest::GrabClientArea(*header);
        shot.SaveFile(std::string(::testing::TempDir()) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        return shot;
    };
    const int height = header->GetClientSize().y;
    const wxRect column0(0, 0, 120, height), column1(120, 0, 150, height);

    const wxImage plain = shoot("mlheader");
    const wxRect image = Extent(plain, column0, Blue);
    // In a header taller than 20 pixels the items' band is centred.
    const int band = std::max((height - 20) / 2, 0);
    EXPECT_EQ(image, wxRect(120 - 18, band + 1, 16, 16))
        << "the image at the right edge less 18, a pixel above the top";
    const wxRect text0 = Extent(plain, column0, Reddish), text1 = Extent(plain, column1, Reddish);
    ASSERT_FALSE(text0.IsEmpty());
    ASSERT_FALSE(text1.IsEmpty());
    // A range and not one value, because the first coloured pixel of a letter lies a little to the
    // right of where its text starts, depending on the font.
    EXPECT_GE(text0.x, 5);
    EXPECT_LE(text0.x, 8);
    EXPECT_LT(text0.GetRight(), 120 - 18) << "the text stops before the image";
    EXPECT_GE(text1.x, 120 + 5);
    EXPECT_LE(text1.x, 120 + 8);

    // Held down, the second column's text goes down a pixel; the first column stays.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(200, height / 2));
    down.SetEventObject(header);
    // The event goes straight to the header's handlers and is dealt with before the call returns,
    // so Pressed can be read at once and the real pointer plays no part.
    header->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(list->Header().Pressed(), 1);
    const wxImage pressed = shoot("mlheader-pressed");
    // Only y may differ, by one; an equal x, width and height show that the text moved without
    // being cut or laid out again.
    EXPECT_EQ(Extent(pressed, column1, Reddish), wxRect(text1.x, text1.y + 1, text1.width, text1.height));
    EXPECT_EQ(Extent(pressed, column0, Reddish), text0);
    EXPECT_EQ(Extent(pressed, column0, Blue), image);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(down.GetPosition());
    up.SetEventObject(header);
    header->GetEventHandler()->ProcessEvent(up);
    // -1 means that no column is held down.
    EXPECT_EQ(list->Header().Pressed(), -1);

    // Scrolled sideways, the headings move with their columns' rows.
    const auto rowText = [&](const wxImage& shot) {
        return Extent(shot, wxRect(0, height + 2, shot.GetWidth(), shot.GetHeight() - height - 2),
                      [](unsigned char r, unsigned char g, unsigned char b) { return r + g + b < 240; });
    };
    const wxRect rowBefore = rowText(uitest::GrabClientArea(*list));
    // The columns are 120 + 150 = 270 pixels wide in a frame of 240, which is what leaves the list
    // something to scroll.
    list->Scroll(4, 0);  // as the scroll bar does it, in scroll units
    const wxImage scrolled = shoot("mlheader-scrolled");
    const wxRect rowAfter = rowText(uitest::GrabClientArea(*list));
    const wxRect moved = Extent(scrolled, wxRect(0, 0, scrolled.GetWidth(), height), Reddish);
    ASSERT_FALSE(rowBefore.IsEmpty());
    ASSERT_FALSE(rowAfter.IsEmpty());
    // Right edges are compared because scrolling may push the left part of the first column out of
    // view, while the end of the second column's text stays visible.
    const int shift = rowBefore.GetRight() - rowAfter.GetRight();
    EXPECT_GT(shift, 0) << "the list scrolled";
    EXPECT_EQ(text1.GetRight() - moved.GetRight(), shift);
    // The image list is a local variable, and Destroy may delete a frame only later, so the list
    // has to let go of the images before this function returns.
    list->SetSmallImages(nullptr);
    frame->Destroy();
}

// Column flags: a centred image, a text kept clear of where an image would be, and the plain layout.
TEST(MLListCtrl, ColumnFlagsPlaceImagesAndTexts) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "flags", wxPoint(0, 0), wxSize(400, 160));
    auto* list = new CMLListCtrl(frame, 100, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    wxImageList images(16, 16, true, 1);
    images.Add(BlueSquare());
    list->SetSmallImages(&images);
    list->InsertColumn(0, "state", wxLIST_FORMAT_LEFT, 100, kMLCentreImage | kMLNoText);
    list->InsertColumn(1, "indented", wxLIST_FORMAT_LEFT, 120, kMLIndentImage);
    list->InsertColumn(2, "plain", wxLIST_FORMAT_LEFT, 120);
    list->InsertItem(0, "hidden");
    // Both columns get the same text, so the gap before the first letter's ink is the same in each
    // and the difference measured below is due to the column flag alone.
    list->SetItemText(0, 1, "III");
    list->SetItemText(0, 2, "III");
    list->SetItemImage(0, 0, 0);
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    uitest::RunUiUntil([] { return false; }, 300);
    const wxImage shot = uitest::GrabClientArea(*list);
    shot.SaveFile(std::string(::testing::TempDir()) + "/mllist-flags.png", wxBITMAP_TYPE_PNG);
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    const wxRect image = Extent(shot, wxRect(0, row.y, 100, row.height), Blue);
    // The image starts at 50 - 8 + 1 = 43 and ends at 58. In a row 20 pixels high it would have 2
    // pixels free above it.
    EXPECT_EQ(image, wxRect(100 / 2 - 8 + 1, row.y + (row.height - 16) / 2, 16, 16))
        << "centred in its column";
    const auto dark = [](unsigned char r, unsigned char g, unsigned char b) { return r + g + b < 240; };
    EXPECT_TRUE(Extent(shot, wxRect(0, row.y, 100, row.height), dark).IsEmpty())
        << "no text in an image column";
    const wxRect indented = Extent(shot, wxRect(100, row.y, 120, row.height), dark);
    const wxRect plain = Extent(shot, wxRect(220, row.y, 120, row.height), dark);
    ASSERT_FALSE(indented.IsEmpty());
    ASSERT_FALSE(plain.IsEmpty());
    // Each position is taken from its own column's left edge, 100 and 220. The second column has
    // no image in this row, yet the 16 pixels stay reserved, so texts line up whether or not a row
    // has one.
    EXPECT_EQ(indented.x - 100, plain.x - 220 + 16) << "16 pixels kept for an image";
    EXPECT_GE(plain.x, 220 + 3);
    EXPECT_LE(plain.x, 220 + 6);
    list->SetSmallImages(nullptr);
    frame->Destroy();
}

}  // namespace
