#pragma once
// The folder chooser: lets the user pick an existing folder.
#include <string>

#include <wx/window.h>

#include "sys/Export.h"

namespace plat::ui {

// Shows the chooser modally over owner (may be null) on the UI thread, waiting there when called from
// another thread. Returns the chosen folder's path (UTF-8), or an empty text when cancelled.
PLATFORM_API std::string BrowseForFolder(wxWindow* owner);

}  // namespace plat::ui
