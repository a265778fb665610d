#pragma once
// COratelDlg: the tool tab page that holds the lecture viewer window. It gives the lecture server its
// listener and keeps the viewer sized to the page; closing the page only hides it.
#include <wx/panel.h>

#include <functional>
#include <string>

#include "LectureHost.h"

class COratelDlg final : public wxPanel {
public:
    // lecture may be null (no lecture server): the page stays empty. caption: the UI text "Oratel".
    COratelDlg(wxWindow* parent, IOratel* lecture, plat::ui::Hwnd mainWindow,
               std::function<void()> endLecture, const std::string& caption);
    ~COratelDlg() override;

    plat::ui::Hwnd Handle() const { return handle_; }
    // The viewer's window as the lecture server reports it (null without one).
    wxWindow* Viewer() const;

private:
    void OnSize(wxSizeEvent& event);

    IOratel* lecture_;
    plat::ui::Hwnd handle_;
    COratelListen* listener_ = nullptr;  // lives until the process ends, as the server may call it
};
