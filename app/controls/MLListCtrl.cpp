/*
 * Shows the rows of a CMLListModel in a virtual report list and paints them itself. Changes go to
 * the model first, and Resync or RefreshItem then brings the control into line. Painting runs from
 * OnPaintRows, which lays down the stripes, to DrawRow, which gets each cell's text decoded by the
 * model and draws it beside the cell's image. The model and the control share row and column
 * numbers, so a change in the number of rows has to be followed by Resync.
 */
#include "controls/MLListCtrl.h"

#include <wx/dcclient.h>

#include "base/CodePageInfo.h"

namespace {
int DefaultCodePage() {
    return CodePageInfo::Instance().SystemCodePage();
}
}  // namespace

CMLListCtrl::CMLListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL) {
    // The base constructor has made the child windows by now, so the header and the rows' window
    // can be hooked here.
    header_.Attach(this);
    if (wxWindow* rows = GetTargetWindow()) {
        // The paint handler covers the whole window, so no separate background erase is wanted;
        // that would flicker.
        rows->SetBackgroundStyle(wxBG_STYLE_PAINT);
        rows->Bind(wxEVT_PAINT, &CMLListCtrl::OnPaintRows, this);
    }
}

long CMLListCtrl::InsertColumn(long col, const wxString& heading, int format, int width, uint32_t flags) {
    // The model goes first because it may refuse the column or move it: with 3 columns, a col of
    // 99 becomes 3. The control then gets the same index, which keeps flags and images with their
    // column.
    const int at = model_.InsertColumn(static_cast<int>(col), flags);
    if (at < 0) return -1;
    wxListCtrl::InsertColumn(at, heading, format, width);
    return at;
}

void CMLListCtrl::Resync() {
    // A virtual list holds no rows of its own, just their count, and asks for the contents when it
    // needs them.
    SetItemCount(model_.ItemCount());
    Refresh();
}

long CMLListCtrl::InsertItem(long item, std::string_view text, uint32_t data) {
    const long at = model_.InsertItem(static_cast<int>(item), text, data);
    Resync();
    return at;
}

bool CMLListCtrl::DeleteItem(long item) {
    if (!model_.DeleteItem(static_cast<int>(item))) return false;
    Resync();
    return true;
}

bool CMLListCtrl::DeleteAllItems() {
    model_.DeleteAllItems();
    Resync();
    return true;
}

bool CMLListCtrl::SetItemText(long item, int subitem, std::string_view text) {
    if (!model_.SetItemText(static_cast<int>(item), subitem, text)) return false;
    RefreshItem(item);
    return true;
}

std::string CMLListCtrl::GetItemText(long item, int subitem) const {
    return model_.GetItemText(static_cast<int>(item), subitem);
}

bool CMLListCtrl::GetItemText(long item, int subitem, char* out, int* length) const {
    return model_.GetItemText(static_cast<int>(item), subitem, out, length);
}

long CMLListCtrl::FindItem(long start, std::string_view text, unsigned flags) const {
    return model_.FindItem(flags, text, static_cast<int>(start));
}

uint32_t CMLListCtrl::GetItemData(long item) const {
    const MLItemRecord* r = model_.Record(static_cast<int>(item));
    return r ? r->data : 0;
}

int CMLListCtrl::SetItemData(long item, uint32_t value) {
    // The caller's value is not drawn, so no refresh follows.
    if (MLItemRecord* r = model_.Record(static_cast<int>(item))) r->data = value;
    return 1;
}

// Gives -1 both for a row outside the list and for a row without a code page of its own.
int CMLListCtrl::GetItemFont(long item) const {
    const MLItemRecord* r = model_.Record(static_cast<int>(item));
    return r ? r->codePage : -1;
}

int CMLListCtrl::SetItemFont(long item, int codePage) {
    if (MLItemRecord* r = model_.Record(static_cast<int>(item))) {
        // This changes how the stored bytes are decoded, not the bytes themselves. A text that was
        // too long has already been cut by the code page the row had when it was set.
        r->codePage = codePage;
        RefreshItem(item);
    }
    return 0;
}

int CMLListCtrl::SetItemImage(long item, int image, int column) {
    MLItemRecord* r = model_.Record(static_cast<int>(item));
    if (r && column >= 0 && column < CMLListModel::kMaxColumns) {
        r->images[static_cast<size_t>(column)] = image;
        RefreshItem(item);
    }
    return 1;
}

int CMLListCtrl::AddFont(int codePage, const wxFont& font) {
    fonts_[codePage] = font;
    return 0;
}

int CMLListCtrl::SetColors(const wxColour& text, const wxColour& selectedText, const wxColour& selection,
                           int count, const wxColour* colours) {
    text_ = text;
    selectedText_ = selectedText;
    selection_ = selection;
    // A negative count is taken as 0, which leaves no stripes and white rows.
    stripes_.assign(colours, colours + std::max(count, 0));
    Refresh();
    return 0;
}

wxImageList* CMLListCtrl::SetSmallImages(wxImageList* images) {
    wxImageList* previous = smallImages_;
    smallImages_ = images;
    // The base class needs the list as well, since the header looks its images up through
    // GetImageList.
    SetImageList(images, wxIMAGE_LIST_SMALL);
    return previous;
}

wxColour CMLListCtrl::RowColour(long row) const {
    // The colours repeat down the list: with 3 of them, row 4 takes colour 1.
    const int brush = CMLListModel::StripeBrush(static_cast<int>(row), static_cast<int>(stripes_.size()));
    return brush < 0 ? *wxWHITE : stripes_[static_cast<size_t>(brush)];
}

wxString CMLListCtrl::OnGetItemText(long item, long column) const {
    return wxString::FromUTF8(
        model_.CellDisplayText(static_cast<int>(item), static_cast<int>(column), DefaultCodePage()));
}

int CMLListCtrl::OnGetItemColumnImage(long item, long column) const {
    const MLItemRecord* r = model_.Record(static_cast<int>(item));
    if (!r || !smallImages_ || column < 0 || column >= CMLListModel::kMaxColumns) return -1;
    return r->images[static_cast<size_t>(column)];
}

// The control gets a pointer, so the attributes live in a member that outlasts the call; the next
// call overwrites them. The null font leaves the list's own font in force.
wxItemAttr* CMLListCtrl::OnGetItemAttr(long item) const {
    const MLItemRecord* r = model_.Record(static_cast<int>(item));
    attr_ = wxItemAttr(text_, RowColour(item), wxNullFont);
    if (r && r->codePage != -1) {
        const auto font = fonts_.find(r->codePage);
        if (font != fonts_.end()) attr_.SetFont(font->second);
    }
    return &attr_;
}

void CMLListCtrl::OnPaintRows(wxPaintEvent&) {
    wxWindow* rows = GetTargetWindow();
    wxPaintDC dc(rows);
    const wxSize client = rows->GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    const long count = GetItemCount();
    const long top = count > 0 ? std::max(GetTopItem(), 0L) : 0;
    // Row rectangles come in the list's client coordinates, which count the header above this window.
    const int headerBand = rows->GetPosition().y;
    const auto rowRect = [&](long row, wxRect& r) {
        if (!GetItemRect(row, r)) return false;
        r.y -= headerBand;
        return true;
    };
    wxRect first;
    // Without a row to measure, the stripes are 16 pixels high and start 4 pixels down.
    if (count == 0 || !rowRect(top, first)) first = wxRect(0, 4, client.x, 16);
    if (stripes_.empty() || first.height <= 0) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, client.x + 1, client.y);
    } else {
        // The stripes go on below the last row in the rows' own order. Above the first row (the
        // empty list's first stripe starts a little down) stays white.
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, client.x + 1, std::max(first.y, 0));
        // The division drops the part stripe at the bottom, and the first row may start above the
        // window, hence 2 more. A window 100 high with rows of 16 gets 8 stripes.
        const int stripes = client.y / first.height + 2;
        for (int i = 0; i < stripes; ++i) {
            // Counting from the top row ties a colour to its row, so the stripes move with the
            // rows when the list scrolls.
            dc.SetBrush(wxBrush(RowColour(top + i)));
            dc.DrawRectangle(0, first.y + i * first.height, client.x + 1, first.height);
        }
    }
    for (long row = top; row < count; ++row) {
        wxRect r;
        // Rows run downwards, so the first one below the window ends the loop.
        if (!rowRect(row, r) || r.y >= client.y) break;
        if (r.GetBottom() >= 0) DrawRow(dc, row, r, client.x);
    }
}

void CMLListCtrl::DrawRow(wxDC& dc, long row, const wxRect& rect, int clientWidth) {
    const MLItemRecord* record = model_.Record(static_cast<int>(row));
    if (!record) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(RowColour(row)));
    // The row's colour reaches the window's right edge, while the selection below covers just the
    // row's own rectangle.
    dc.DrawRectangle(rect.x, rect.y, clientWidth - rect.x + 1, rect.height);
    const bool selected = GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    if (selected) {
        // selection_ has no colour until SetColors gives it one; black stands in until then.
        dc.SetBrush(wxBrush(selection_.IsOk() ? selection_ : *wxBLACK));
        dc.DrawRectangle(rect.x, rect.y, rect.width + 1, rect.height);
    }
    dc.SetTextForeground(selected ? selectedText_ : text_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    const wxFont listFont = GetFont();
    wxFont rowFont = listFont;
    if (record->codePage != -1) {
        const auto font = fonts_.find(record->codePage);
        if (font != fonts_.end()) rowFont = font->second;
    }
    int imageWidth = 16, imageHeight = 16;
    if (smallImages_) smallImages_->GetSize(0, imageWidth, imageHeight);
    const int imageY = rect.y + (rect.height - imageHeight) / 2;
    int left = rect.x;
    // A record has room for 32 images, so the loop must not run past that.
    const int columns = std::min(GetColumnCount(), CMLListModel::kMaxColumns);
    for (int col = 0; col < columns; ++col) {
        const int width = GetColumnWidth(col);
        const uint32_t flags = model_.ColumnFlags(col);
        const int image = record->images[static_cast<size_t>(col)];
        const bool hasImage = image != -1 && smallImages_ && image < smallImages_->GetImageCount();
        // Text starts 3 pixels into the cell, or 19 with the indent, so cells without an image
        // line up with those that have one.
        int indent = (flags & kMLIndentImage) ? 16 : 0;
        if (hasImage) {
            // A 16-pixel image in a column 40 wide gets x 12 and is drawn 13 pixels into the cell.
            const int x = (flags & kMLCentreImage) ? width / 2 - imageWidth / 2 : 0;
            wxDCClipper cell(dc, wxRect(left, rect.y, width, rect.height));
            smallImages_->Draw(image, dc, left + x + 1, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
            indent = 16;
        }
        if (!(flags & kMLNoText)) {
            // Text in these flagged columns is not in the row's code page, so the row's font would
            // not suit it; CellCodePage makes the same choice for decoding.
            const bool ownFont = !(flags & kMLDefaultCodePage) && !(flags & kMLUtf8Text);
            dc.SetFont(ownFont ? rowFont : listFont);
            const std::string text = model_.CellDisplayText(static_cast<int>(row), col, DefaultCodePage());
            if (!text.empty()) {
                const wxString shown = wxString::FromUTF8(text);
                const int textY = rect.y + (rect.height - dc.GetCharHeight()) / 2;
                // The clip ends 4 pixels before the column does, leaving a gap to the next one; a
                // column narrower than that gets an empty clip, not a negative width.
                wxDCClipper cell(dc, wxRect(left, rect.y, std::max(width - 4, 0), rect.height));
                dc.DrawText(shown, left + indent + 3, textY);
            }
        }
        left += width;
    }
}
