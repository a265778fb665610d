#pragma once
// The windows behind message-target handles, so that a tool library given a parent handle can build its
// window under that parent's window, and the program can reach a window a library made from its handle.
// UI thread only.
#include "msg/MessageRegistry.h"
#include "sys/Export.h"

class wxWindow;

namespace plat::ui {

// Records window as the one behind target (null: forgets it).
PLATFORM_API void SetTargetWindow(Hwnd target, wxWindow* window);
// The window behind target, or null.
PLATFORM_API wxWindow* TargetWindow(Hwnd target);

}  // namespace plat::ui
