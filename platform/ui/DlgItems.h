#pragma once
// GetDlgItem and the show/hide/enable/check/text helpers on the controls of a dialog, by control id.
// Texts are UTF-8. Each returns false (or an empty text) when the dialog has no control with the id.
#include <string>

#include <wx/window.h>

#include "sys/Export.h"

namespace plat::ui {

PLATFORM_API wxWindow* GetDlgItem(wxWindow* dialog, int id);
PLATFORM_API bool ShowDlgItem(wxWindow* dialog, int id, bool show);
PLATFORM_API bool EnableDlgItem(wxWindow* dialog, int id, bool enable);
// Check boxes and radio buttons; a radio button is cleared only by checking another of its group, so
// clearing the checked one returns false.
PLATFORM_API bool CheckDlgButton(wxWindow* dialog, int id, bool checked);
PLATFORM_API bool IsDlgButtonChecked(wxWindow* dialog, int id);
// The value of an edit or combo box, the label of any other control. A drop-down list (read-only combo
// box) selects the item with this text; false when it has none.
PLATFORM_API bool SetDlgItemText(wxWindow* dialog, int id, const std::string& text);
PLATFORM_API std::string GetDlgItemText(wxWindow* dialog, int id);

}  // namespace plat::ui
