/*
 * Gives a wx panel a platform handle, so the lecture server can build its viewer on it, and asks
 * the server for that viewer again at each resize instead of keeping a pointer.
 */
#include "OratelDlg.h"

#include "ui/WindowMap.h"

COratelDlg::COratelDlg(wxWindow* parent, IOratel* lecture, plat::ui::Hwnd mainWindow,
                       std::function<void()> endLecture, const std::string& caption)
    : wxPanel(parent, wxID_ANY), lecture_(lecture), handle_(plat::ui::CreateDirectTarget()) {
    plat::ui::SetTargetWindow(handle_, this);
    SetLabel(wxString::FromUTF8(caption));
    SetName(wxString::FromUTF8(caption));
    if (lecture_) {
        listener_ = new COratelListen(mainWindow, std::move(endLecture));
        plat::ui::Hwnd viewer{};
        lecture_->Create(handle_, listener_, &viewer);
        if (wxWindow* window = plat::ui::TargetWindow(viewer)) window->Show();
    }
    Bind(wxEVT_SIZE, &COratelDlg::OnSize, this);
    // Hiding keeps the page and its viewer for later showing; the veto is skipped for a forced
    // close, which cannot be refused.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        Hide();
        if (event.CanVeto()) event.Veto();
    });
}

COratelDlg::~COratelDlg() {
    plat::ui::SetTargetWindow(handle_, nullptr);
    plat::ui::DestroyTarget(handle_);
}

wxWindow* COratelDlg::Viewer() const {
    plat::ui::Hwnd viewer{};
    if (lecture_) lecture_->GetSafeHwnd(&viewer);
    return plat::ui::TargetWindow(viewer);
}

void COratelDlg::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (wxWindow* viewer = Viewer()) {
        const wxSize size = event.GetSize();
        // A 300 x 200 page gives a 296 x 198 viewer, leaving two pixels free at left, right and
        // bottom.
        viewer->SetSize(2, 0, size.x - 4, size.y - 2);
        viewer->Refresh();
    }
}
