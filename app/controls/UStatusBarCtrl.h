#pragma once
// The main window's status bar: a text, then the meeting, the chair and the speaker, each name in its own
// code page after a label in the program's language.
#include <wx/statusbr.h>

#include <string_view>

#include "base/LangText.h"

class UStatusBarCtrl : public wxStatusBar {
public:
    explicit UStatusBarCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);
    void SetText(std::string_view text, int codePage);
    void SetMeeting(std::string_view name, int codePage);
    void SetCompere(std::string_view name, int codePage);
    void SetSpokesman(std::string_view name, int codePage);

private:
    void SetPane(int pane, const LangKey& label, std::string_view name, int codePage);
    void OnSize(wxSizeEvent&);
};
