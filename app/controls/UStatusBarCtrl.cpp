/*
 * Writes the four panes of a status bar: SetText fills pane 0 without a label, and the three name
 * setters go through SetPane to panes 1 to 3. Text and names arrive with their code page and leave
 * StatusPaneText as UTF-8 for wxString. The first pane widths come from the parent's client width,
 * later ones from the bar's own on each size event.
 */
#include "controls/UStatusBarCtrl.h"

#include "base/LangText.h"
#include "controls/ControlRules.h"

UStatusBarCtrl::UStatusBarCtrl(wxWindow* parent, wxWindowID id) : wxStatusBar(parent, id) {
    SetFieldsCount(4);
    const auto w = StatusPaneWidths(parent->GetClientSize().x);
    SetStatusWidths(4, w.data());
    Bind(wxEVT_SIZE, &UStatusBarCtrl::OnSize, this);
}

void UStatusBarCtrl::OnSize(wxSizeEvent& event) {
    const auto w = StatusPaneWidths(GetClientSize().x);
    SetStatusWidths(4, w.data());
    // Skip lets wxStatusBar's own size handling run as well.
    event.Skip();
}

void UStatusBarCtrl::SetText(std::string_view text, int codePage) {
    SetStatusText(wxString::FromUTF8(StatusPaneText("", text, codePage)), 0);
}

void UStatusBarCtrl::SetPane(int pane, const LangKey& label, std::string_view name, int codePage) {
    SetStatusText(wxString::FromUTF8(StatusPaneText(GetLangText(label), name, codePage)), pane);
}

void UStatusBarCtrl::SetMeeting(std::string_view name, int codePage) {
    SetPane(1, LangKey{"common", "Meeting"}, name, codePage);
}
void UStatusBarCtrl::SetCompere(std::string_view name, int codePage) {
    SetPane(2, LangKey{"common", "Compere"}, name, codePage);
}
void UStatusBarCtrl::SetSpokesman(std::string_view name, int codePage) {
    SetPane(3, LangKey{"common", "Spokesman"}, name, codePage);
}
