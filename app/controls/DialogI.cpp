/*
 * Answers the IDialog calls by forwarding them to the wxFrame the object itself is, converting
 * text between UTF-8 and wxString, and reads the menu bar's band from the skin properties.
 */
#include "controls/DialogI.h"

#include "Skintol.h"

CDialogI::CDialogI(int templateId, wxWindow* parent, const wxString& caption, const wxSize& size)
    : wxFrame(parent, wxID_ANY, caption, wxDefaultPosition, size), templateId_(templateId) {}

int CDialogI::MoveWindow(int x, int y, int width, int height) {
    SetSize(x, y, width, height);
    Refresh();
    return 0;
}

wxWindow* CDialogI::SetParentWindow(wxWindow* parent) {
    // Read before Reparent, after which GetParent gives the new one.
    wxWindow* previous = GetParent();
    Reparent(parent);
    return previous;
}

int CDialogI::SetWindowText(const std::string& text) {
    SetTitle(wxString::FromUTF8(text));
    return 0;
}

const char* CDialogI::GetWindowText() {
    static std::string shared;
    shared = GetTitle().utf8_string();
    return shared.c_str();
}

void CDialogI::GetRect(int* x, int* y, int* width, int* height) {
    const wxRect r = GetScreenRect();
    // Each output may be null when the caller doesn't need it.
    if (x) *x = r.x;
    if (y) *y = r.y;
    if (width) *width = r.width;
    if (height) *height = r.height;
}

int CDIBDialog::MenuBarTop() {
    return GetUIProperty(kSkinMenuBar, kSkinMenuTop);
}
int CDIBDialog::MenuBarHeight() {
    return GetUIProperty(kSkinMenuBar, kSkinMenuHeight);
}
