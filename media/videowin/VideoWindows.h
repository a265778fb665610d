#pragma once
// CVideoWindows: the program's video windows: the video tab with the local preview, the main place's
// window, the speaker-videos page and the full-screen dialog, and the opening of a participant's window
// that the meeting user page asks for. Plugged into the program as its video windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppPlugins.h"
#include "videowin/SmallVideo.h"

class CMeetingCore;
class CVideosDlg;
class CVideoTab;
class CMainVideoDialog;

class CVideoWindows final : public IVideoWindows {
public:
    // core: the meeting core once it exists (null before). stretchDrawer: the "dx_draw" setting, read as each
    // window is made (the stretching drawer when on, else the plain one; plain without it).
    explicit CVideoWindows(std::function<CMeetingCore*()> core, std::function<bool()> stretchDrawer = {});
    ~CVideoWindows() override;

    wxWindow* CreateLocalVideoTab(wxWindow* parent) override;
    std::unique_ptr<ParticipantVideoPort> MakeMainVideo() override;
    // Also finds the tool tab host's speaker page (id 235) under the main window.
    void CreateMainVideoDialog(wxWindow* mainWindow) override;
    void DestroyMainVideoDialog() override;
    plat::ui::Hwnd LocalPreviewWindow() override;
    void RefreshTexts() override;
    bool PutMainPlaceOn(wxWindow* speakerPage) override;
    wxWindow* MainPlace() override;
    bool EnterFullScreen(CMeetingState& state, bool cameraAvailable) override;
    void LeaveFullScreen() override;
    void SetFullScreenLinks(std::function<bool()> isOn, std::function<void()> leave) override {
        fullScreen = std::move(isOn);
        leaveFullScreen = std::move(leave);
    }
    // What the full-screen dialog's own leave command asks of the main window.
    std::function<void()> leaveFullScreen;

    // The speaker page over a window of the caller's (when the main window has none of its own).
    void SetSpeakerPage(wxWindow* page);
    // Opens the user's window on the speaker page and adds it to the meeting state's map; null when the
    // map already has a window for the user (then only the start request is sent again).
    CSmallVideo* OpenUserVideo(uint32_t user, const std::string& name, int codePage);
    void OpenParticipantVideo(uint32_t user, const std::string& name, int codePage) override {
        OpenUserVideo(user, name, codePage);
    }

    void SetWindowClosed(std::function<void()> closed) override { windowClosed = std::move(closed); }
    void SetMainVideoName(const std::string& name, int codePage) override;

    CVideosDlg* SpeakerPage() { return speakers_.get(); }
    CVideoTab* Tab() { return tab_; }
    CSmallVideo* MainPlaceWindow() { return mainPlace_; }
    CMainVideoDialog* MainVideoDialog() { return mainDialog_; }
    // Whether the main window is in full-screen mode (set by it).
    std::function<bool()> fullScreen;
    // The meeting user page's count of open video windows, told when one closes.
    std::function<void()> windowClosed;
    // The camera console for a user's camera (set by the camera dialogs' part).
    std::function<void(uint32_t user, const std::string& name, int codePage)> runCameraConsole;

private:
    SmallVideoLinks Links();
    bool StretchDrawer() const { return stretchDrawer_ && stretchDrawer_(); }
    void ArrangeFullScreen();
    std::function<CMeetingCore*()> core_;
    std::function<bool()> stretchDrawer_;
    CVideoTab* tab_ = nullptr;
    CSmallVideo* mainPlace_ = nullptr;
    std::unique_ptr<CVideosDlg> speakers_;
    CMainVideoDialog* mainDialog_ = nullptr;
    // Full screen: the windows shown, and whether the main place came out of the video tab.
    std::vector<CSmallVideo*> fullScreenWindows_;
    bool mainPlaceOn_ = false;  // in full screen
    bool mainWasInTab_ = false;
};

// The instance plugged into the program (null before the main window made it).
CVideoWindows* TheVideoWindows();
void RegisterVideoWindowPlugins(AppPlugins& plugins);
