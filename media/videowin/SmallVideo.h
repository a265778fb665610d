#pragma once
// CSmallVideo: the window of one participant: the picture, the name, a control strip with six image
// buttons and the volume slider. It owns the participant's media (jitter buffer, video channel, meter),
// which the meeting core reaches through the window map; it zooms to the whole screen or floats in a
// frame of its own by being re-parented, and comes back the same way.
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "msg/MessageRegistry.h"
#include "videowin/VideoLayoutRules.h"
#include "videowin/VideoWindowMedia.h"

class CIconButton;
class UStatic;
class wxImageList;
namespace display {
class CDrawDisp;
}
namespace videowin {
class VolumeSlider;
}

class CSmallVideo;

// What a video window asks of the program around it; every member may be empty.
struct SmallVideoLinks {
    // Meeting requests to the shown user to start or stop sending (kind 2 video, 3 audio).
    std::function<void(uint32_t user, uint32_t kind, bool start)> requestMedia;
    std::function<void(uint32_t command, uint32_t user)> floorCommand;
    // Takes the window's media out of the meeting state's map (under its lock) when it is the one mapped
    // for user.
    std::function<void(uint32_t user, const ParticipantVideoPort* media)> removeFromState;
    // The speaker page: drop the window, lay out as a grid or around a focus window.
    std::function<void(CSmallVideo* window)> removeFromLayout;
    std::function<void(CSmallVideo* focus)> relayout;
    std::function<bool()> fullScreen;
    // The count of open user video windows the meeting user page keeps.
    std::function<void()> windowClosed;
    // Whether the own user may steer this user's camera, and the console run for it.
    std::function<bool(uint32_t user)> mayControlCamera;
    std::function<void(uint32_t user, const std::string& name, int codePage)> runCameraConsole;
    std::function<void()> refuseCameraControl;
    // Display mode 2: the main video dialog's menu for a click in this window (forwarded: it shows a user).
    std::function<void(CSmallVideo* window, bool forwarded)> mainVideoMenu;
};

class CSmallVideo : public wxPanel {
public:
    enum : int {
        IDC_NAME = 1094,
        IDC_ROOMOUT = 2088,
        IDC_ROOMIN = 1026,
        IDC_FULLSCREEN = 2108,
        IDC_STOPVIDEO = 2089,
        IDC_STOPAUDIO = 1027,
        IDC_CLOSE = 2087,
        IDC_DISPLAY = 2139,
        IDC_VOLUME = 2144,
        ID_SIZE_SMALL = 32837,
        ID_SIZE_MEDIUM = 32839,
        ID_SIZE_LARGE = 32841,
        ID_TOGGLE_CONTROLS = 32795,
        ID_CAMERA_CONTROL = 32797,
        ID_LAYOUT_GRID = 32872,
        ID_LAYOUT_FOCUS = 32873,
        ID_FLOAT = 32880,
    };
    static constexpr int kStripHeight = 18;
    // Posted from the mixer's thread: the level bar's new end (wParam), as the trackbar's selection end.
    static constexpr uint32_t kLevelMarkMessage = 0x0400 + 104;
    static constexpr int kOpenWidth = 320, kOpenHeight = 258;

    CSmallVideo(int videoWidth, int videoHeight, wxWindow* parent, SmallVideoLinks links = {},
                bool stretch = false);
    ~CSmallVideo() override;

    // The part the meeting core holds (the window map and the main place).
    VideoWindowMedia& Media() { return *media_; }
    std::shared_ptr<VideoWindowMedia> SharedMedia() { return media_; }
    plat::ui::Hwnd Handle() const { return handle_; }

    void Open(uint32_t user);
    void SetUserId(uint32_t user) { media_->SetUserId(user); }
    uint32_t UserId() const { return media_->UserId(); }
    // Name bytes in the user's code page.
    void SetUserName(const std::string& name, int codePage = 0);
    std::string UserName() const { return name_; }
    int DisplayMode() const { return displayMode_; }
    void SetDisplayMode(int mode);
    void ShowControls(bool show);
    bool ControlsShown() const { return controlsShown_; }
    void SetMargins(int top, int bottom, int left, int right);
    void LayoutVideo();
    videowin::Rect DisplayRect() const { return displayRect_; }
    void SetFloating(bool floating);
    bool IsFloating() const { return floating_; }
    bool IsZoomed() const { return zoomed_; }
    void Redraw();
    void DisableCloseButton(bool disable);
    void DisableFullScreenButton(bool disable);
    void DisableMediaButtons(bool disable);
    void DisableContextMenu(bool disable) { noContextMenu_ = disable; }
    void SetLinks(SmallVideoLinks links) { links_ = std::move(links); }

    // Commands of the buttons and the pop-up menu (SmallVideo_Commands.cpp).
    void OnCommand(int id);
    void ToggleZoom();
    void ToggleVideo();
    // With the floor command (the button), or without (the core's audio state message).
    void ToggleAudio(bool floorCommand);
    void SetAudioMuted(bool muted, bool floorCommand);
    // Closing: out of the map and the layout, the stop requests and the floor command, then destroyed.
    void Close();
    // The right-click menu of the window.
    void ShowContextMenu();

    display::CDrawDisp* Display() { return display_; }
    videowin::VolumeSlider* Slider() { return slider_; }
    CIconButton* Button(int id) const;
    // The frame that holds the window while it is zoomed or floating (null otherwise).
    wxFrame* HostFrame() const { return host_; }

private:
    void CreateControls();
    void PlaceControls();
    void OnPaint(wxPaintEvent&);
    void UpdateButtonImages();
    void Resize(int width, int height);
    // Moves the window into a frame of its own (zoom: full screen; float: its own size), or back.
    void Detach(bool zoom);
    void Attach();
    void StartDrag(const wxPoint& screen);

    std::shared_ptr<VideoWindowMedia> media_;
    SmallVideoLinks links_;
    plat::ui::Hwnd handle_;
    display::CDrawDisp* display_ = nullptr;
    UStatic* nameLabel_ = nullptr;
    videowin::VolumeSlider* slider_ = nullptr;
    CIconButton* buttons_[6] = {};
    std::unique_ptr<wxImageList> images_;
    wxBitmap strip_;
    std::string name_;
    int codePage_ = 0;
    int displayMode_ = 0;
    bool controlsShown_ = true;
    bool zoomed_ = false;
    bool floating_ = false;
    bool noContextMenu_ = false;
    bool closing_ = false;
    int videoWidth_ = 320, videoHeight_ = 240;
    videowin::Margins margins_{0, kStripHeight, 0, 0};
    videowin::Rect displayRect_{0, 0, 320, 240};
    wxWindow* savedParent_ = nullptr;
    wxRect savedRect_;
    wxFrame* host_ = nullptr;
    wxPoint dragOffset_;
    bool dragging_ = false;
};
