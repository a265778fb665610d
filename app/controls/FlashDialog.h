#pragma once
// The splash window (CFlashDialog, "logo.bmp") and the about box (CAboutDialog, "About.bmp"): bare
// bitmaps from the resource folder, centred on the screen. A left click closes the splash and hides the
// about box; the about box also hides when it loses the focus.
#include <string>

#include <wx/bitmap.h>
#include <wx/frame.h>

#include "msg/MessageRegistry.h"

// Sent to the splash: wParam 1 when it is shown, 0 when it goes; the splash does nothing with it.
inline constexpr uint32_t WM_SPLASHNOTIFY = 10114;

class BitmapWindow : public wxFrame {
public:
    // Loads the file when no bitmap is loaded yet, sizes the window to it and centres it.
    BitmapWindow(const std::string& fileName, const wxString& title, long extraStyle = 0);
    bool HasBitmap() const { return bitmap_.IsOk(); }

protected:
    void OnPaint(wxPaintEvent& event);
    wxBitmap bitmap_;
};

class CFlashDialog : public BitmapWindow {
public:
    CFlashDialog();
    ~CFlashDialog() override;
    plat::ui::Hwnd Handle() const { return handle_; }
    // OK and Cancel: WM_SPLASHNOTIFY 0, then hide.
    void OnCancel();

private:
    plat::ui::Hwnd handle_;
};

class CAboutDialog : public BitmapWindow {
public:
    CAboutDialog();
    // Shows the box; without a bitmap it hides itself.
    void Popup();
};
