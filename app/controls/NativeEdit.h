#pragma once
// The read-only multi-line text box over the native edit control, newest line on top.
#include <wx/textctrl.h>

#include "controls/EditBox.h"

class NativeEdit : public IEditBox {
public:
    // The control is a child of parent and belongs to it.
    NativeEdit(wxWindow* parent, int id);
    wxTextCtrl* Window() const { return ctrl_; }
    wxWindow* GetHwnd() override { return ctrl_; }
    int GetLineCount() override;
    int Clear() override;
    void AddLine(std::string_view text) override;
    void AddLineW(std::wstring_view text) override;

private:
    void AddOnTop(const wxString& line);
    wxTextCtrl* ctrl_;
};
