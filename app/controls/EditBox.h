#pragma once
// A text box of the program's own windows: what the core sees of it, plus its window to place and show.
#include <memory>

#include <wx/window.h>

#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "ports/UiPorts.h"

class IEditBox : public IEdit {
public:
    virtual wxWindow* GetHwnd() = 0;
};

// The box that suits the system: the native wide-text edit control where it is available, else the
// self-drawn box. Its window is a child of parent; the box must not outlive the parent.
std::unique_ptr<IEditBox> CreateEdit(wxWindow* parent, int id);
std::unique_ptr<IEditBox> CreateEdit(wxWindow* parent, int id, bool native);
