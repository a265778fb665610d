#pragma once
// Message boxes without a window toolkit: a presenter installed by the window layer shows them; without
// one the text goes to stderr. Tests install a responder that answers instead of a user.
#include <functional>
#include <string>

#include "msg/MessageRegistry.h"
#include "sys/Export.h"

namespace plat::ui {

enum : unsigned {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows a message box (text and caption in UTF-8) and returns the button pressed.
using MessageBoxPresenter =
    std::function<int(const std::string& text, const std::string& caption, unsigned style)>;

// Installs the function that shows message boxes; returns the previous one. The wxWidgets layer installs
// the real one (marshalled to the UI thread); tests install a responder.
PLATFORM_API MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// With no presenter installed: writes the text to stderr and returns UnattendedAnswer(style).
PLATFORM_API int MessageBox(const std::string& text, const std::string& caption, unsigned style);

// As above, stacked over the owner's window (a target the window layer knows, see SetOwnerWindow);
// a null owner is none. The presenter learns the owner from MessageBoxOwner while it runs.
PLATFORM_API int MessageBox(const std::string& text, const std::string& caption, unsigned style, Hwnd owner);
// The owner of the box being presented on the calling thread (null outside a presenter or without one).
PLATFORM_API Hwnd MessageBoxOwner();

// The answer of a box that nobody can answer (or that is closed without a button): its only button for
// MB_OK, "no" for MB_YESNO (which has no cancel button), else IDCANCEL.
PLATFORM_API int UnattendedAnswer(unsigned style);

}  // namespace plat::ui
