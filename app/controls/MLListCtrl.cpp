#include "controls/MLListCtrl.h"

#include "base/CodePageInfo.h"

namespace {
int DefaultCodePage() {
    return CodePageInfo::Instance().SystemCodePage();
}
}  // namespace

CMLListCtrl::CMLListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL) {
    header_.Attach(this);
}

long CMLListCtrl::InsertColumn(long col, const wxString& heading, int format, int width, uint32_t flags) {
    const int at = model_.InsertColumn(static_cast<int>(col), flags);
    if (at < 0) return -1;
    wxListCtrl::InsertColumn(at, heading, format, width);
    return at;
}

void CMLListCtrl::Resync() {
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
    if (MLItemRecord* r = model_.Record(static_cast<int>(item))) r->data = value;
    return 1;
}

int CMLListCtrl::GetItemFont(long item) const {
    const MLItemRecord* r = model_.Record(static_cast<int>(item));
    return r ? r->codePage : -1;
}

int CMLListCtrl::SetItemFont(long item, int codePage) {
    if (MLItemRecord* r = model_.Record(static_cast<int>(item))) {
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
    stripes_.assign(colours, colours + std::max(count, 0));
    Refresh();
    return 0;
}

wxImageList* CMLListCtrl::SetSmallImages(wxImageList* images) {
    wxImageList* previous = smallImages_;
    smallImages_ = images;
    SetImageList(images, wxIMAGE_LIST_SMALL);
    return previous;
}

wxColour CMLListCtrl::RowColour(long row) const {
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

wxItemAttr* CMLListCtrl::OnGetItemAttr(long item) const {
    const MLItemRecord* r = model_.Record(static_cast<int>(item));
    attr_ = wxItemAttr(text_, RowColour(item), wxNullFont);
    if (r && r->codePage != -1) {
        const auto font = fonts_.find(r->codePage);
        if (font != fonts_.end()) attr_.SetFont(font->second);
    }
    return &attr_;
}
