#include "lists/ListSelector.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

#include <algorithm>

#include "base/LangText.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"

namespace {

constexpr int kImageSize = 20;
// What a tab takes around its text (the toolkit's padding and frame) and between picture and text.
constexpr int kTabPadding = 30, kImageGap = 6;
const LangKey kTabTexts[] = {LangKey{"common", "RoomList"}, LangKey{"common", "CurrentRoom"},
                             LangKey{"common", "UserList"}};

// One tab picture on black, the transparent colour: a meeting table, a group of people, a card index.
wxBitmap TabImage(int index) {
    wxBitmap bitmap(kImageSize, kImageSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const wxColour blue(0x2E, 0x6D, 0xB4), green(0x3C, 0x9A, 0x5A), sand(0xC8, 0x96, 0x3C);
    dc.SetPen(wxPen(wxColour(0x30, 0x30, 0x30)));
    switch (index) {
        case 0:  // a table with three seats
            dc.SetBrush(wxBrush(sand));
            dc.DrawRoundedRectangle(3, 8, 14, 6, 2);
            dc.SetBrush(wxBrush(blue));
            for (int x : {4, 9, 14}) dc.DrawCircle(x + 1, 5, 2);
            break;
        case 1:  // two people
            dc.SetBrush(wxBrush(green));
            dc.DrawCircle(7, 6, 3);
            dc.DrawEllipse(2, 10, 10, 8);
            dc.SetBrush(wxBrush(blue));
            dc.DrawCircle(14, 7, 3);
            dc.DrawEllipse(9, 11, 10, 8);
            break;
        default:  // a card index
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(3, 3, 14, 15);
            dc.SetPen(wxPen(blue));
            for (int y : {7, 10, 13}) dc.DrawLine(6, y, 15, y);
            break;
    }
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    image.SetMaskColour(0, 0, 0);
    return wxBitmap(image);
}

}  // namespace

CListSelector::CListSelector(wxWindow* parent, const wxSize& size)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, size) {
    SetMinSize(size);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        FitImages();
        event.Skip();
    });
}

void CListSelector::InitPages(CMeetingCore& core) {
    auto* images = new wxImageList(kImageSize, kImageSize, true, 16);
    for (int i = 0; i < 3; ++i) images->Add(TabImage(i));
    AssignImageList(images);
    meetings_ = new CPPMeetingList(this, core);
    users_ = new CPPUserList(this, core);
    directory_ = new CPPAllUsers(this, core);
    AddPage(meetings_, wxString(), true, 0);
    AddPage(users_, wxString(), false, 1);
    AddPage(directory_, wxString(), false, 2);
    SetLangText();
}

void CListSelector::SetLangText() {
    const size_t pages = std::min<size_t>(GetPageCount(), 3);
    for (size_t i = 0; i < pages; ++i) SetPageText(i, wxString::FromUTF8(GetLangText(kTabTexts[i])));
    imagesShown_ = -1;
    FitImages();
}

void CListSelector::FitImages() {
    const size_t pages = std::min<size_t>(GetPageCount(), 3);
    const int room = GetSize().x;
    if (pages == 0 || room <= 0) return;
    int width = 0;
    for (size_t i = 0; i < pages; ++i)
        width += GetTextExtent(GetPageText(i)).x + kTabPadding + kImageSize + kImageGap;
    // The tab pictures only while all three tabs fit with them: the toolkit would rather scroll the
    // strip and show one tab at a time.
    const int images = width <= room ? 1 : 0;
    if (images == imagesShown_) return;
    imagesShown_ = images;
    for (size_t i = 0; i < pages; ++i) SetPageImage(i, images ? static_cast<int>(i) : wxNOT_FOUND);
}
