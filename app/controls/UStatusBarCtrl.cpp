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
    event.Skip();
}

void UStatusBarCtrl::SetText(std::string_view text, int codePage) {
    SetStatusText(wxString::FromUTF8(StatusPaneText("", text, codePage)), 0);
}

void UStatusBarCtrl::SetPane(int pane, std::string_view key, std::string_view name, int codePage) {
    SetStatusText(wxString::FromUTF8(StatusPaneText(GetLangText("common", key), name, codePage)), pane);
}

void UStatusBarCtrl::SetMeeting(std::string_view name, int codePage) {
    SetPane(1, "Meeting", name, codePage);
}
void UStatusBarCtrl::SetCompere(std::string_view name, int codePage) {
    SetPane(2, "Compere", name, codePage);
}
void UStatusBarCtrl::SetSpokesman(std::string_view name, int codePage) {
    SetPane(3, "Spokesman", name, codePage);
}
