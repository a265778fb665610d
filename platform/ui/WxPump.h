#pragma once
// Serves the UI loop of the message registry from the wxWidgets event loop of the main thread, and shows
// message boxes there.
#include <string>

#include "msg/MessageRegistry.h"
#include "sys/Export.h"

class wxWindow;

namespace plat::ui {

// Installs the wxWidgets pump as the UI loop. On the main thread, after wxWidgets is initialised.
PLATFORM_API void InstallWxUiPump();
// Closes the UI loop (waiting senders return) and removes it. Before wxWidgets is cleaned up.
PLATFORM_API void UninstallWxUiPump();

// Installs the presenter that shows plat::ui::MessageBox as a wxWidgets message dialog on the UI thread
// (called from another thread, the caller waits for the answer).
PLATFORM_API void InstallWxMessageBoxes();
// Shows a message box now, over owner when given; on the UI thread only. Returns IDOK, IDCANCEL, IDYES or
// IDNO.
PLATFORM_API int ShowWxMessageBox(const std::string& text, const std::string& caption, unsigned style,
                                  wxWindow* owner = nullptr);
// The window that boxes owned by the target stack over (null: forget it). UI thread.
PLATFORM_API void SetOwnerWindow(Hwnd target, wxWindow* window);

}  // namespace plat::ui
