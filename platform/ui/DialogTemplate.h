#pragma once
// Dialogs described by code tables in dialog units, keeping the control ids of their designs: the table
// is turned into a wxDialog whose controls carry those ids as their window ids (FindWindow(id) is
// GetDlgItem). The dialog is also a message target on the UI thread.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "msg/MessageBox.h"  // IDOK, IDCANCEL
#include "msg/MessageRegistry.h"
#include "sys/Export.h"

namespace plat::ui {

enum class ControlKind {
    Label,  // left-aligned static text
    LabelCenter,
    LabelRight,
    Button,
    DefaultButton,  // the button that Enter presses
    Edit,
    CheckBox,     // checks itself when clicked
    RadioButton,  // checks itself and clears the others of its group
    GroupBox,
    ComboBox,  // with kReadOnly a drop-down list
    ListBox,
    Custom,  // an empty panel for the program's own controls
};

// Control flags.
enum : unsigned {
    kHidden = 1,  // created hidden
    kDisabled = 2,
    kPassword = 4,    // edit: shows no text
    kReadOnly = 8,    // edit, combo box
    kMultiLine = 16,  // edit
    kGroup = 32,      // radio button: starts a new group
};

struct ControlTemplate {
    ControlKind kind;
    int id;  // -1 for controls that are never looked up
    std::string text;
    int x, y, cx, cy;  // dialog units
    unsigned flags = 0;
};

struct DialogTemplate {
    std::string caption;
    int cx, cy;  // client area, dialog units
    std::vector<ControlTemplate> controls;
};

// The dialog font's average character width and height; one horizontal dialog unit is x/4 pixels, one
// vertical unit y/8 (for the 8-point font the designs were made with: 6 and 13).
struct DialogBaseUnits {
    int x;
    int y;
};

// A rectangle in dialog units to pixels, each value rounded to the nearest pixel.
PLATFORM_API wxRect DialogUnitsToPixels(const wxRect& units, DialogBaseUnits base);
// The base units of a window's font: the mean width of the 52 Latin letters, rounded, and the height.
PLATFORM_API DialogBaseUnits MeasureDialogBaseUnits(const wxWindow& window);

class PLATFORM_API TemplateDialog : public wxDialog {
public:
    TemplateDialog(wxWindow* parent, const DialogTemplate& tmpl);
    ~TemplateDialog() override;

    // Runs the dialog modally; returns the code given to EndDialog (IDOK, IDCANCEL or another); closing
    // the dialog without a button counts as IDCANCEL.
    int DoModal();
    // Ends a modal run with this code; hides a modeless dialog.
    void EndDialog(int code);
    // Calls fn when the button, check box or radio button with this id is clicked. Without a command of
    // their own, ids 1 (IDOK) and 2 (IDCANCEL) end the dialog with their id.
    void OnCommand(int id, std::function<void()> fn);
    // The message target of this dialog, valid while it exists.
    Hwnd Handle() const { return handle_; }
    DialogBaseUnits BaseUnits() const { return base_; }
    // Pixels of a rectangle given in this dialog's units.
    wxRect MapDialogRect(const wxRect& units) const { return DialogUnitsToPixels(units, base_); }

private:
    void CreateControl(const ControlTemplate& c);
    void OnClicked(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Runs the command bound to id, or ends the run with it for IDOK and IDCANCEL.
    bool RunCommand(int id);

    DialogBaseUnits base_;
    std::map<int, std::function<void()>> commands_;
    Hwnd handle_;
};

}  // namespace plat::ui
