/*
 * Turns a dialog table into wxWidgets controls and routes clicks and Escape to commands by control
 * id. The constructor measures the font, sizes the client area and creates the controls in table
 * order; the base units come first because the later sizes and positions are computed from them.
 * Clicks travel up from the controls to the dialog, where RunCommand calls the bound function or,
 * without one, ends the dialog for IDOK and IDCANCEL.
 */
#include "ui/DialogTemplate.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace plat::ui {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero (c > 0).
int MulDivRound(int a, int b, int c) {
    // The product is taken in 64 bits so that it can't overflow. 7 units at base 6 over 4 give 42,
    // then (42 + 2) / 4 = 11; -7 units give -11.
    int64_t p = int64_t(a) * b;
    return int(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

wxString Text(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

}  // namespace

wxRect DialogUnitsToPixels(const wxRect& units, DialogBaseUnits base) {
    return wxRect(MulDivRound(units.x, base.x, 4), MulDivRound(units.y, base.y, 8),
                  MulDivRound(units.width, base.x, 4), MulDivRound(units.height, base.y, 8));
}

DialogBaseUnits MeasureDialogBaseUnits(const wxWindow& window) {
    int width = window.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").GetWidth();
    // width / 26 is twice the mean letter width, so adding 1 before halving rounds it: 338 pixels
    // give 13, then 14 / 2 = 7.
    return DialogBaseUnits{(width / 26 + 1) / 2, window.GetCharHeight()};
}

TemplateDialog::TemplateDialog(wxWindow* parent, const DialogTemplate& tmpl)
    : wxDialog(parent, wxID_ANY, Text(tmpl.caption)), handle_(CreateTarget()) {
    base_ = MeasureDialogBaseUnits(*this);
    SetClientSize(MapDialogRect(wxRect(0, 0, tmpl.cx, tmpl.cy)).GetSize());
    for (const auto& c : tmpl.controls) CreateControl(c);
    SetAffirmativeId(IDOK);
    // Escape is handled below: it is the cancel command whether or not a cancel button exists.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &TemplateDialog::OnCharHook, this);
    Bind(wxEVT_BUTTON, &TemplateDialog::OnClicked, this);
    Bind(wxEVT_CHECKBOX, &TemplateDialog::OnClicked, this);
    Bind(wxEVT_RADIOBUTTON, &TemplateDialog::OnClicked, this);
}

TemplateDialog::~TemplateDialog() {
    DestroyTarget(handle_);
}

void TemplateDialog::CreateControl(const ControlTemplate& c) {
    const wxRect r = MapDialogRect(wxRect(c.x, c.y, c.cx, c.cy));
    // For a negative id wxWidgets assigns one of its own, so the control can't be found by its
    // table id.
    const wxWindowID id = c.id < 0 ? wxID_ANY : c.id;
    const wxPoint pos = r.GetPosition();
    const wxSize size = r.GetSize();
    wxWindow* w = nullptr;
    switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::LabelCenter:
        case ControlKind::LabelRight: {
            long align = c.kind == ControlKind::Label         ? wxALIGN_LEFT
                         : c.kind == ControlKind::LabelCenter ? wxALIGN_CENTRE_HORIZONTAL
                                                              : wxALIGN_RIGHT;
            // Without wxST_NO_AUTORESIZE the label could shrink to its text, leaving the alignment
            // no room to show.
            w = new wxStaticText(this, id, Text(c.text), pos, size, align | wxST_NO_AUTORESIZE);
            break;
        }
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* b = new wxButton(this, id, Text(c.text), pos, size);
            if (c.kind == ControlKind::DefaultButton) b->SetDefault();
            w = b;
            break;
        }
        case ControlKind::Edit: {
            long style = (c.flags & kPassword ? wxTE_PASSWORD : 0) |
                         (c.flags & kReadOnly ? wxTE_READONLY : 0) |
                         (c.flags & kMultiLine ? wxTE_MULTILINE : 0);
            w = new wxTextCtrl(this, id, Text(c.text), pos, size, style);
            break;
        }
        case ControlKind::CheckBox:
            w = new wxCheckBox(this, id, Text(c.text), pos, size);
            break;
        case ControlKind::RadioButton:
            // A radio button without kGroup joins the group opened before it, so table order
            // decides the groups.
            w = new wxRadioButton(this, id, Text(c.text), pos, size, c.flags & kGroup ? wxRB_GROUP : 0);
            break;
        case ControlKind::GroupBox:
            w = new wxStaticBox(this, id, Text(c.text), pos, size);
            break;
        // A read-only box starts empty because its value must be one of its items, and it has none
        // yet.
        case ControlKind::ComboBox:
            // The template's height includes the drop-down part; the closed box keeps its own height.
            w = new wxComboBox(this, id, c.flags & kReadOnly ? wxString() : Text(c.text), pos,
                               wxSize(size.x, -1), 0, nullptr, c.flags & kReadOnly ? wxCB_READONLY : 0);
            break;
        case ControlKind::ListBox:
            w = new wxListBox(this, id, pos, size);
            break;
        case ControlKind::Custom:
            w = new wxPanel(this, id, pos, size, wxBORDER_NONE);
            break;
    }
    if (c.flags & kDisabled) w->Disable();
    if (c.flags & kHidden) w->Hide();
}

int TemplateDialog::DoModal() {
    // The close box and an unattended answer end the run with wxWidgets' own cancel id; callers
    // compare with IDCANCEL.
    const int code = ShowModal();
    return code == wxID_CANCEL ? IDCANCEL : code;
}

void TemplateDialog::EndDialog(int code) {
    // Stored before the branch so that a modeless dialog, which never reaches EndModal, keeps its
    // code too.
    SetReturnCode(code);
    if (IsModal()) {
        EndModal(code);
    } else {
        Hide();
    }
}

void TemplateDialog::OnCommand(int id, std::function<void()> fn) {
    // A second call for the same id replaces the first function.
    commands_[id] = std::move(fn);
}

bool TemplateDialog::RunCommand(int id) {
    auto it = commands_.find(id);
    if (it != commands_.end()) {
        // A bound function replaces the default, so one bound to IDOK must call EndDialog itself
        // to close the dialog.
        it->second();
    } else if (id == IDOK || id == IDCANCEL) {
        EndDialog(id);
    } else {
        return false;
    }
    return true;
}

void TemplateDialog::OnClicked(wxCommandEvent& event) {
    // Skipping passes a click without a command on to wxDialog's own handling.
    if (!RunCommand(event.GetId())) event.Skip();
}

void TemplateDialog::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        // RunCommand handles IDCANCEL with or without a bound function, so its result isn't
        // needed; returning without Skip ends the key's processing here.
        RunCommand(IDCANCEL);
        return;
    }
    event.Skip();
}

}  // namespace plat::ui
