#pragma once
// A read-only multi-line text box whose newest line is on top, as the core's message view sees it.
#include <wx/textctrl.h>

#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "ports/UiPorts.h"

class CTextBox : public IEdit {
public:
    // The control is a child of parent and belongs to it.
    CTextBox(wxWindow* parent, int id);
    wxTextCtrl* Window() const { return ctrl_; }
    int GetLineCount() override;
    int Clear() override;
    void AddLine(std::string_view text) override;
    void AddLineW(std::wstring_view text) override;

private:
    void AddOnTop(const wxString& line);
    wxTextCtrl* ctrl_;
};
