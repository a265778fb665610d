/*
 * Paints the header window of a wxListCtrl from outside, through handlers bound to that window
 * instead of a subclass of it. Attach finds the window and Bind connects the handlers; mouse
 * events set pressed_, and OnPaint walks the columns and passes each to DrawItem, which takes its
 * positions from Place. Columns are measured from the left of the first one, so the scroll offset
 * is added to mouse positions and taken off when painting. header_ is null until Attach finds a
 * header and again once that window is destroyed.
 */
#include "controls/MLHeaderCtrl.h"

#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include <algorithm>

namespace {

constexpr size_t kMaxText = 256;
// Room the image takes at the right edge, and the text's indent.
constexpr int kImageRoom = 18, kTextIndent = 5;
// The height of the header the items' offsets were made for.
constexpr int kClassicHeight = 20;
// Pixels either side of a column's right edge that belong to resizing, not to the column.
constexpr int kBorder = 3;

}  // namespace

CMLHeaderCtrl::Layout CMLHeaderCtrl::Place(const wxRect& rect, bool pressed, bool hasImage) {
    // A header taller than the classic one centres the classic item's band in its height.
    wxRect r = rect;
    // A header 26 pixels high gives a band of 3, so the text starts 5 pixels down, or 6 when
    // pressed; at 20 pixels or less the band is 0.
    const int band = std::max((rect.height - kClassicHeight) / 2, 0);
    const int down = band + (pressed ? 3 : 2);
    r.y += down;
    r.height -= down;
    Layout at;
    if (hasImage) {
        // In a column 100 wide at x 0 the image starts at 82, and the text keeps the 77 pixels
        // from 5 up to there.
        at.image = wxPoint(r.GetRight() + 1 - kImageRoom, r.y - 1);
        r.width -= kImageRoom;
    }
    at.text = wxRect(r.x + kTextIndent, r.y, std::max(r.width - kTextIndent, 0), std::max(r.height, 0));
    return at;
}

CMLHeaderCtrl::~CMLHeaderCtrl() {
    // The bound handlers point at this object, so they have to go before it does; a header
    // destroyed earlier has already set header_ to null.
    if (header_) Bind(false);
}

bool CMLHeaderCtrl::Attach(wxListCtrl* list) {
    if (header_) Bind(false);
    list_ = list;
    header_ = nullptr;
    // The list's children are the rows' window, which the list scrolls, and the header.
    for (wxWindow* child : list->GetChildren())
        if (child != list->GetTargetWindow()) header_ = child;
    if (!header_) return false;
    Bind(true);
    return true;
}

// Unbind finds a handler by the same event type, method and object it was bound with, so one list
// serves both directions and the two cannot drift apart.
void CMLHeaderCtrl::Bind(bool on) {
    const auto bind = [this, on](const auto& type, auto method) {
        if (on)
            header_->Bind(type, method, this);
        else
            header_->Unbind(type, method, this);
    };
    bind(wxEVT_PAINT, &CMLHeaderCtrl::OnPaint);
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEAVE_WINDOW})
        bind(type, &CMLHeaderCtrl::OnMouse);
    bind(wxEVT_MOUSE_CAPTURE_LOST, &CMLHeaderCtrl::OnCaptureLost);
    bind(wxEVT_DESTROY, &CMLHeaderCtrl::OnDestroy);
}

void CMLHeaderCtrl::OnDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events also travel up from child windows, so the sender is compared before the
    // header is given up.
    if (event.GetEventObject() == header_) header_ = nullptr;
}

void CMLHeaderCtrl::OnCaptureLost(wxMouseCaptureLostEvent& event) {
    event.Skip();
    // Once the capture is lost the button's release may not arrive here, so the pressed look is
    // dropped now.
    pressed_ = -1;
    header_->Refresh();
}

int CMLHeaderCtrl::ScrollX() const {
    int unit = 0, start = 0;
    list_->GetScrollPixelsPerUnit(&unit, nullptr);
    list_->GetViewStart(&start, nullptr);
    return unit * start;
}

// Borders are tested before the column itself. With widths 100 and 50, x 96 gives column 0, 97 to
// 102 give -1, and 103 gives column 1.
int CMLHeaderCtrl::ColumnAt(int x) const {
    x += ScrollX();
    int left = 0;
    for (int c = 0; c < list_->GetColumnCount(); ++c) {
        const int right = left + list_->GetColumnWidth(c);
        if (x >= right - kBorder && x < right + kBorder) return -1;
        if (x >= left && x < right) return c;
        left = right;
    }
    return -1;
}

void CMLHeaderCtrl::OnMouse(wxMouseEvent& event) {
    // The header's own handling (clicks, resizing) goes on as before.
    event.Skip();
    const int was = pressed_;
    if (event.GetEventType() == wxEVT_LEFT_DOWN || event.GetEventType() == wxEVT_LEFT_DCLICK)
        pressed_ = ColumnAt(event.GetX());
    else
        pressed_ = -1;
    if (pressed_ != was) header_->Refresh();
}

void CMLHeaderCtrl::DrawItem(wxDC& dc, const wxRect& rect, const Item& item) {
    wxRendererNative::Get().DrawHeaderButton(header_, dc, rect, item.pressed ? int{wxCONTROL_PRESSED} : 0);
    wxImageList* images = list_->GetImageList(wxIMAGE_LIST_SMALL);
    const bool hasImage = item.image >= 0 && images && item.image < images->GetImageCount();
    const Layout at = Place(rect, item.pressed, hasImage);
    wxDCClipper clip(dc, wxRect(rect.x, rect.y, rect.width, rect.height));
    if (hasImage) images->Draw(item.image, dc, at.image.x, at.image.y, wxIMAGELIST_DRAW_TRANSPARENT);
    // The text's own clip keeps a long heading out of the image's room.
    wxDCClipper clipText(dc, at.text);
    const wxString text = item.text.Left(kMaxText);
    dc.DrawText(text, at.text.x, at.text.y);
}

void CMLHeaderCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(header_);
    const int scroll = ScrollX();
    // With the origin moved left by the scroll, items are drawn at their unscrolled positions.
    dc.SetDeviceOrigin(-scroll, 0);
    dc.SetFont(header_->GetFont());
    dc.SetTextForeground(header_->GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize size = header_->GetClientSize();
    int x = 0;
    for (int c = 0; c < list_->GetColumnCount(); ++c) {
        const int width = list_->GetColumnWidth(c);
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
        list_->GetColumn(c, column);
        Item item{column.GetText(), column.GetImage(), c == pressed_};
        if (width > 0) DrawItem(dc, wxRect(x, 0, width, size.y), item);
        x += width;
    }
    // The part right of the last column.
    if (x < scroll + size.x)
        wxRendererNative::Get().DrawHeaderButton(header_, dc, wxRect(x, 0, scroll + size.x - x, size.y),
                                                 wxCONTROL_DIRTY);
}
