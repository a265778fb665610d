/*
 * Keeps a report list in step with a list model. A change notice at the message target runs
 * Reload, which empties the list, has the derived class's Fill write the rows and then restores
 * the selection by id. The link may hold the target's handle only while that target exists.
 */
#include "lists/ModelListCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "base/LangText.h"
#include "ui/CodePageFont.h"

CModelListCtrl::CModelListCtrl(wxWindow* parent, wxWindowID id, ListView& link)
    : CMLListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES),
      link_(link),
      handle_(plat::ui::CreateTarget()) {
    // The code pages' faces at the size of the list's own font, which the headings use too.
    const int points = GetFont().GetPointSize();
    for (int codePage : {936, 932, 950, 949}) {
        wxFont font;
        // A code page whose font cannot be made is passed over; the others are still added.
        if (!plat::ui::CreateCodePageFont(&font, codePage)) continue;
        if (points > 0) font.SetPointSize(points);
        AddFont(codePage, font);
    }
    // Text black, selected text 0xDC4800 and selection 0xE4F7E8 as the house writes them (BGR).
    SetColors(*wxBLACK, wxColour(0x00, 0x48, 0xDC), wxColour(0xE8, 0xF7, 0xE4), 0, nullptr);
    plat::ui::SetHandler(handle_, WM_LISTCHANGED, [this](plat::ui::WPARAM, plat::ui::LPARAM) {
        Reload();
        return 0;
    });
    link_.Set(handle_);
}

CModelListCtrl::~CModelListCtrl() {
    // The link lets go of the handle first, so that it does not name a destroyed target.
    link_.Set({});
    plat::ui::DestroyTarget(handle_);
}

void CModelListCtrl::Reload() {
    link_.Taken();
    const long selected = SelectedRow();
    // The id is kept, not the row number, since rows can shift: the meeting in row 0 moves to row
    // 1 when a newer one comes on top.
    const uint32_t keep = selected >= 0 ? IdAt(selected) : 0;
    Freeze();
    DeleteAllItems();
    Fill();
    if (keep != 0) {
        const long row = FindItem(-1, std::to_string(keep));
        if (row >= 0) SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    Thaw();
    if (reloaded_) reloaded_();
}

void CModelListCtrl::AddColumn(int column, const LangKey& heading, int width, uint32_t flags) {
    InsertColumn(column, wxString::FromUTF8(GetLangText(heading)), wxLIST_FORMAT_LEFT, width, flags);
    // Grows but never shrinks, so columns may be added in any order: with one heading held, adding
    // column 2 makes the size 3.
    headings_.resize(std::max<size_t>(headings_.size(), static_cast<size_t>(column) + 1));
    headings_[static_cast<size_t>(column)] = heading;
}

void CModelListCtrl::RefreshHeadings() {
    for (size_t c = 0; c < headings_.size(); ++c) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(wxString::FromUTF8(GetLangText(headings_[c])));
        SetColumn(static_cast<long>(c), item);
    }
    Reload();
}

long CModelListCtrl::SelectedRow() const {
    return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

uint32_t CModelListCtrl::IdAt(long row) const {
    return static_cast<uint32_t>(std::strtoul(GetItemText(row, 0).c_str(), nullptr, 10));
}
