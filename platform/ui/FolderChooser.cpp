/*
 * Shows a folder dialog on the UI thread and returns the chosen path.
 */
#include "ui/FolderChooser.h"

#include <wx/dirdlg.h>

#include "msg/MessageLoop.h"
#include "msg/MessageRegistry.h"

namespace plat::ui {

std::string BrowseForFolder(wxWindow* owner) {
    if (!IsUiThread()) {
        std::string path;
        // The call waits because of true, so the lambda can fill the local path by reference.
        RunOnUiThread([&] { path = BrowseForFolder(owner); }, true);
        return path;
    }
    wxDirDialog dialog(owner, wxDirSelectorPromptStr, wxEmptyString,
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return {};
    return dialog.GetPath().utf8_string();
}

}  // namespace plat::ui
