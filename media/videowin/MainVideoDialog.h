#pragma once
// CMainVideoDialog: the black full-screen window the main window moves the video windows into in its
// full-screen mode, with the menu that chooses the main-place or tiled view and the local preview.
#include <wx/frame.h>
#include <wx/menu.h>

#include <functional>
#include <memory>

class CSmallVideo;

class CMainVideoDialog : public wxFrame {
public:
    enum : int {
        ID_MAIN_PLACE = 32843,
        ID_TILED = 32844,
        ID_LEAVE = 32845,
        ID_SHOW_LOCAL = 32846,
        ID_AUDIO = 32877,
    };
    // The toolkit's menu item ids stay below 0x7FFF: the pop-up menu's items carry the command ids less this.
    static constexpr int kMenuIdOffset = 30000;
    // The marker a video window passes with a right click it forwards for a user it shows.
    static constexpr unsigned kForwardedMarker = 0x12345678;

    struct Links {
        // The main window lays out full screen again / leaves full-screen mode.
        std::function<void()> relayoutFullScreen;
        std::function<void()> leaveFullScreen;
        // The local preview goes back into the video tab, display mode 0.
        std::function<void()> putLocalBack;
    };

    CMainVideoDialog(wxWindow* owner, Links links);
    bool ShowLocal() const { return showLocal_; }
    bool MainPlaceMode() const { return mainPlaceMode_; }
    CSmallVideo* CurrentVideo() const { return current_; }
    void OnCommand(int id);
    // A right click: from a video window (flags = the marker when it shows a user) or the dialog's own.
    void OnRightClick(CSmallVideo* from, unsigned flags);
    // The pop-up menu as it opens now; its items' ids are the commands' less kMenuIdOffset.
    std::unique_ptr<wxMenu> MakeMenu() const;
    // The menu as it would open now (for tests): 32877 enabled and checked.
    bool AudioItemEnabled() const { return audioEnabled_; }
    bool AudioItemChecked() const { return audioChecked_; }
    // The window forgets a video window that goes.
    void Forget(CSmallVideo* window);

private:
    Links links_;
    CSmallVideo* current_ = nullptr;
    bool showLocal_ = true;
    bool mainPlaceMode_ = true;
    bool audioEnabled_ = false, audioChecked_ = false;
};
