/*
 * Shows two borderless windows, a splash and an about box, each sized to a bitmap from the
 * resource folder and hidden by a click. BitmapWindow loads, centres and paints the picture; the
 * subclasses add what hides them. The splash also owns a message target from its constructor to
 * its destructor.
 */
#include "controls/FlashDialog.h"

#include <wx/dcclient.h>

#include "controls/BitmapRegion.h"
#include "sys/Paths.h"

namespace {
constexpr long kBareStyle = wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP;
}

BitmapWindow::BitmapWindow(const std::string& fileName, const wxString& title, long extraStyle)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, kBareStyle | extraStyle) {
    const wxImage image = LoadDibImage((plat::ResourceFolder() / fileName).string());
    // Without a picture the window keeps its default size and OnPaint draws nothing.
    if (image.IsOk()) {
        bitmap_ = wxBitmap(image);
        SetClientSize(bitmap_.GetWidth(), bitmap_.GetHeight());
        Centre(wxBOTH);
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &BitmapWindow::OnPaint, this);
}

void BitmapWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0);
}

CFlashDialog::CFlashDialog() : BitmapWindow("logo.bmp", "Parlevo"), handle_(plat::ui::CreateTarget()) {
    plat::ui::SetHandler(handle_, WM_SPLASHNOTIFY, [](plat::ui::WPARAM, plat::ui::LPARAM) { return 0; });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnCancel(); });
}

CFlashDialog::~CFlashDialog() {
    plat::ui::DestroyTarget(handle_);
}

void CFlashDialog::OnCancel() {
    plat::ui::SendMessage(handle_, WM_SPLASHNOTIFY, 0, 0);
    Hide();
}

CAboutDialog::CAboutDialog() : BitmapWindow("About.bmp", "About Parlevo") {
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Hide(); });
    // Losing the focus hides it too; Skip leaves wx its own focus handling.
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        Hide();
        e.Skip();
    });
}

void CAboutDialog::Popup() {
    if (!HasBitmap()) {
        Hide();
        return;
    }
    Show();
    Raise();
}
