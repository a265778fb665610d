/*
 * Creates the video windows and moves them between the video tab, the speaker page and the
 * full-screen dialog. Windows do not reach the core directly: Links hands them callbacks that look
 * the core up at the time of the call. The core in turn gets only their media, as a map entry per
 * user or as a shared handle for the main place. EnterFullScreen records where the main place came
 * from and which windows it took, and LeaveFullScreen relies on those records to undo the move.
 */
#include "videowin/VideoWindows.h"

#include <wx/gdicmn.h>
#include <wx/panel.h>

#include <ctime>
#include <map>
#include <optional>

#include "MainLayout.h"
#include "ParlevoApp.h"
#include "base/LangText.h"
#include "camera_ui/CameraDialogs.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "ui/WindowMap.h"
#include "videowin/MainVideoDialog.h"
#include "videowin/VideoLayout.h"
#include "videowin/VideoTab.h"
#include "videowin/VideosDlg.h"

namespace {

CVideoWindows* g_instance = nullptr;
// Any id but 0 would do for feeding media: VideoWindowMedia turns packets away while its user id
// is 0.
constexpr uint32_t kMainPlacePlaceholder = 1000;
constexpr int kSpeakerPageId = 235;

// The core's hold on the main place's window: the window's media, alive as long as either holds it.
class MainPlaceHandle final : public ParticipantVideoPort {
public:
    // Shares ownership of the media rather than pointing at the window, so calls through the
    // handle stay valid after the window is destroyed.
    explicit MainPlaceHandle(std::shared_ptr<VideoWindowMedia> media) : media_(std::move(media)) {}
    plat::ui::Hwnd GetHwnd() const override { return media_->GetHwnd(); }
    uint32_t GetLastFrameTime() const override { return media_->GetLastFrameTime(); }
    void ShowUser(uint32_t user) override { media_->ShowUser(user); }
    void Blank() override { media_->Blank(); }
    void OnVideoPacket(const uint8_t* d, uint32_t n) override { media_->OnVideoPacket(d, n); }
    void OnAudioPacket(const uint8_t* d, uint32_t n) override { media_->OnAudioPacket(d, n); }
    bool PullAudioBlock(int16_t* block) override { return media_->PullAudioBlock(block); }
    void OnAudioLevel(int16_t* block, int samples) override { media_->OnAudioLevel(block, samples); }

private:
    std::shared_ptr<VideoWindowMedia> media_;
};

// Writes both numbers low byte first, whatever the machine's byte order. Command 5 for user 258
// becomes 05 00 00 00 02 01 00 00. The caller provides eight bytes.
void PutFloor(uint8_t* out, uint32_t command, uint32_t user) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(command >> (8 * i));
        out[4 + i] = static_cast<uint8_t>(user >> (8 * i));
    }
}

}  // namespace

CVideoWindows* TheVideoWindows() {
    return g_instance;
}

CVideoWindows::CVideoWindows(std::function<CMeetingCore*()> core, std::function<bool()> stretchDrawer)
    : core_(std::move(core)), stretchDrawer_(std::move(stretchDrawer)) {
    g_instance = this;
}

CVideoWindows::~CVideoWindows() {
    // A newer instance may have taken the global already; in that case it is left alone.
    if (g_instance == this) g_instance = nullptr;
}

// The callbacks capture this, so the object has to outlive the windows that hold them. Public
// hooks such as fullScreen and windowClosed are read when called, which lets them be set after a
// window was made.
SmallVideoLinks CVideoWindows::Links() {
    SmallVideoLinks links;
    links.requestMedia = [this](uint32_t user, uint32_t kind, bool start) {
        // There may be no core at the time of a click, in which case the request is dropped.
        CMeetingCore* core = core_();
        if (!core) return;
        const uint32_t meeting = core->MeetingState().GetMeetingId(),
                       own = core->MeetingState().GetOwnUserId();
        if (start)
            core->RequestMediaStart(meeting, own, user, kind);
        else
            core->RequestMediaStop(meeting, own, user, kind);
    };
    links.floorCommand = [this](uint32_t command, uint32_t user) {
        CMeetingCore* core = core_();
        if (!core) return;
        uint8_t record[8];
        PutFloor(record, command, user);
        core->SendFloorCommand(record, sizeof record);
    };
    links.removeFromState = [this](uint32_t user, const ParticipantVideoPort* media) {
        CMeetingCore* core = core_();
        // Windows are mapped and unmapped on the UI thread only, so the entry cannot change in between.
        if (core && core->MeetingState().FindUserWindow(user) == media)
            core->MeetingState().RemoveUserWindow(user);
    };
    links.removeFromLayout = [this](CSmallVideo* window) {
        // These places hold plain pointers to the window, so a closing window has to leave all of
        // them; otherwise the next layout would use a dead one.
        if (mainDialog_) mainDialog_->Forget(window);
        std::erase(fullScreenWindows_, window);
        if (speakers_) speakers_->RemoveVideo(window);
    };
    links.relayout = [this](CSmallVideo* focus) {
        if (speakers_) speakers_->Layout(focus);
    };
    links.fullScreen = [this] { return fullScreen && fullScreen(); };
    links.windowClosed = [this] {
        if (windowClosed) windowClosed();
    };
    links.mayControlCamera = [this](uint32_t user) {
        CMeetingCore* core = core_();
        // The chair may control any camera, everyone else just their own; without a core nobody
        // may.
        return core && (core->MeetingState().IsChair() || user == core->MeetingState().GetOwnUserId());
    };
    links.runCameraConsole = [this](uint32_t user, const std::string& name, int codePage) {
        // An installed hook takes precedence over the built-in console.
        if (runCameraConsole)
            runCameraConsole(user, name, codePage);
        else if (CMeetingCore* core = core_())
            RunCameraConsole(tab_, *core, user, name, codePage);
    };
    links.refuseCameraControl = [] {
        LangMessageBox(MessageBoxKey("OnlyChairmanCanControl"),
                       plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
    };
    links.mainVideoMenu = [this](CSmallVideo* window, bool forwarded) {
        if (mainDialog_)
            mainDialog_->OnRightClick(window, forwarded ? CMainVideoDialog::kForwardedMarker : 0);
    };
    return links;
}

wxWindow* CVideoWindows::CreateLocalVideoTab(wxWindow* parent) {
    tab_ = new CVideoTab(parent);
    // The local preview has no menu of its own; in full screen a right click opens the main video
    // dialog's, which leaves full screen too.
    SmallVideoLinks local;
    // Only this one link is filled in, so the preview cannot request media or send floor commands
    // through the others.
    local.mainVideoMenu = Links().mainVideoMenu;
    tab_->AddLocalVideo(StretchDrawer())->SetLinks(std::move(local));
    return tab_;
}

plat::ui::Hwnd CVideoWindows::LocalPreviewWindow() {
    // An empty handle stands for no preview, both before the tab exists and before its window
    // does.
    return tab_ && tab_->LocalVideo() ? tab_->LocalVideo()->Handle() : plat::ui::Hwnd{};
}

std::unique_ptr<ParticipantVideoPort> CVideoWindows::MakeMainVideo() {
    // There is one main place per object: a second call gets null, as does a call before
    // CreateLocalVideoTab.
    if (!tab_ || mainPlace_) return nullptr;
    mainPlace_ = new CSmallVideo(320, 240, tab_, Links(), StretchDrawer());
    mainPlace_->Open(kMainPlacePlaceholder);
    mainPlace_->ShowControls(false);
    mainPlace_->DisableCloseButton(true);
    mainPlace_->DisableMediaButtons(true);
    mainPlace_->DisableFullScreenButton(true);
    // It starts hidden as a child of the tab without being a page; PutMainPlaceOn or full screen
    // brings it into view.
    mainPlace_->Hide();
    return std::make_unique<MainPlaceHandle>(mainPlace_->SharedMedia());
}

void CVideoWindows::SetSpeakerPage(wxWindow* page) {
    speakers_ = std::make_unique<CVideosDlg>(page, [this] { return fullScreen && fullScreen(); });
}

void CVideoWindows::CreateMainVideoDialog(wxWindow* mainWindow) {
    // A page set earlier through SetSpeakerPage wins; the search by id is only the fallback. If
    // neither gives a page, OpenUserVideo returns null.
    if (!speakers_) {
        if (wxWindow* page = wxWindow::FindWindowById(kSpeakerPageId, mainWindow)) SetSpeakerPage(page);
    }
    CMainVideoDialog::Links links;
    links.relayoutFullScreen = [this] { ArrangeFullScreen(); };
    links.leaveFullScreen = [this] {
        if (leaveFullScreen) leaveFullScreen();
    };
    links.putLocalBack = [this] {
        if (!tab_ || !tab_->LocalVideo()) return;
        // The preview becomes a page again before its display mode is reset; PutWindow does
        // nothing if it is one already.
        tab_->PutWindow(tab_->LocalVideo(), LangKey{"others", "LocalVideo"});
        tab_->LocalVideo()->SetDisplayMode(0);
    };
    mainDialog_ = new CMainVideoDialog(mainWindow, std::move(links));
}

void CVideoWindows::DestroyMainVideoDialog() {
    if (mainDialog_) mainDialog_->Destroy();
    // The pointer is cleared at once, since wxWidgets may delete a top-level window later than the
    // Destroy call. Callbacks then see no dialog.
    mainDialog_ = nullptr;
}

void CVideoWindows::SetMainVideoName(const std::string& name, int codePage) {
    if (mainPlace_) mainPlace_->SetUserName(name, codePage);
}

// Returns a window only when a new one was made. Null can therefore also mean that the user
// already has one, and then just the audio is requested again.
CSmallVideo* CVideoWindows::OpenUserVideo(uint32_t user, const std::string& name, int codePage) {
    CMeetingCore* core = core_();
    if (!core || !speakers_) return nullptr;
    CMeetingState& state = core->MeetingState();
    const uint32_t meeting = state.GetMeetingId(), own = state.GetOwnUserId();
    if (state.FindUserWindow(user)) {
        core->RequestMediaStart(meeting, own, user, CMeetingCore::kMediaAudio);
        return nullptr;
    }
    auto* window = new CSmallVideo(320, 240, speakers_->Page(), Links(), StretchDrawer());
    // Registration comes before Open, so a window the state refuses is destroyed without having
    // been started or added to the speaker page.
    if (state.AddUserWindow(user, &window->Media()) != 0) {
        window->Destroy();
        return nullptr;
    }
    window->Open(user);
    window->SetUserName(name, codePage);
    speakers_->AddVideo(window);
    // Audio is requested last, when the window is registered and open to take the packets.
    core->RequestMediaStart(meeting, own, user, CMeetingCore::kMediaAudio);
    return window;
}

void CVideoWindows::RefreshTexts() {
    if (tab_) tab_->RefreshTexts();
}

wxWindow* CVideoWindows::MainPlace() {
    return mainPlace_;
}

bool CVideoWindows::PutMainPlaceOn(wxWindow* speakerPage) {
    if (!mainPlace_ || !speakerPage) return false;
    // The window has to stop being a notebook page before it gets another parent, or the notebook
    // would keep a page it no longer owns.
    if (tab_) tab_->TakeWindow(mainPlace_);
    if (mainPlace_->GetParent() != speakerPage) mainPlace_->Reparent(speakerPage);
    const wxSize page = speakerPage->GetClientSize();
    // The place gets a 4:3 rectangle fitted to the page's current client size; a later change of
    // that size needs another call.
    const mainlayout::Rect fit = mainlayout::Fit43(page.x, page.y);
    mainPlace_->SetSize(fit.left, fit.top, fit.Width(), fit.Height());
    mainPlace_->Show();
    mainPlace_->Refresh();
    return true;
}

// Gathers candidates with their last frame times, lets ChooseFullScreen pick, then takes the
// chosen windows over and shows the dialog. False means there was no dialog or nothing to show.
bool CVideoWindows::EnterFullScreen(CMeetingState& state, bool cameraAvailable) {
    if (!mainDialog_) return false;
    mainDialog_->Refresh();
    mainDialog_->Update();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::optional<mainlayout::FullScreenVideo> main;
    // User id 0 marks the main place here; the selection loop below relies on it to tell this
    // entry from a user's.
    if (mainPlace_) main = mainlayout::FullScreenVideo{0, false, mainPlace_->Media().GetLastFrameTime()};
    std::vector<mainlayout::FullScreenVideo> users;
    std::map<uint32_t, CSmallVideo*> windows;
    state.ForEachWindow([&](uint32_t user, ParticipantVideoPort* port) {
        // The port only gives a handle, so the window is looked up from it; a user whose handle
        // leads to no CSmallVideo is left out of the choice.
        auto* window = dynamic_cast<CSmallVideo*>(plat::ui::TargetWindow(port->GetHwnd()));
        if (!window) return;
        windows[user] = window;
        users.push_back({user, false, port->GetLastFrameTime()});
    });
    const mainlayout::FullScreenChoice choice =
        mainlayout::ChooseFullScreen(main, users, cameraAvailable, mainDialog_->ShowLocal(), now);
    // Leaving here keeps the records of an earlier full screen and every window's place untouched.
    if (choice.count == 0) return false;
    fullScreenWindows_.clear();
    mainPlaceOn_ = mainWasInTab_ = false;
    for (const mainlayout::FullScreenVideo& v : choice.shown) {
        // The local flag is tested before the id. The map lookup gives null for an unknown user,
        // and such an entry is skipped below.
        CSmallVideo* window = v.local  ? (tab_ ? tab_->LocalVideo() : nullptr)
                              : v.user ? windows[v.user]
                                       : mainPlace_;
        if (!window) continue;
        if (v.local) {
            tab_->TakeWindow(window);
            window->Show();
        } else if (v.user) {
            window->ShowControls(false);
        } else {
            // TakeWindow answers whether the main place was a tab page, which is what decides
            // later if it goes back there.
            mainWasInTab_ = tab_ && tab_->TakeWindow(window);
            mainPlaceOn_ = true;
        }
        window->SetDisplayMode(2);
        fullScreenWindows_.push_back(window);
    }
    // The cells are computed from the screen rectangle, so this can run before the dialog is shown
    // or has its final size.
    ArrangeFullScreen();
    if (mainPlace_) {
        mainPlace_->Show();
        mainPlace_->SetFocus();
    }
    // The whole screen, with or without a window manager to maximise it.
    mainDialog_->SetSize(wxGetClientDisplayRect());
    mainDialog_->Show();
    mainDialog_->Maximize();
    mainDialog_->SetFocus();
    for (CSmallVideo* window : fullScreenWindows_) window->Redraw();
    return true;
}

// Also called through the dialog's relayoutFullScreen link, so it does nothing outside full
// screen, when the list is empty.
void CVideoWindows::ArrangeFullScreen() {
    if (!mainDialog_ || fullScreenWindows_.empty()) return;
    VideoLayout layout;
    const wxRect screen = wxGetClientDisplayRect();
    layout.SetParent(mainDialog_, wxRect(0, 0, screen.width, screen.height));
    for (CSmallVideo* window : fullScreenWindows_) layout.Add(window);
    // A video picked in the dialog has priority as focus, then the main place if it takes part.
    // With neither, the grid is used even in main-place mode.
    CSmallVideo* focus = mainDialog_->CurrentVideo() ? mainDialog_->CurrentVideo()
                         : mainPlaceOn_              ? mainPlace_
                                                     : nullptr;
    if (mainDialog_->MainPlaceMode() && focus)
        layout.ArrangeWithFocus(focus, 2, 0, 0, 0, 0, 4, 3);
    else
        layout.ArrangeGrid(0, 0, 4, 3);
    // Each picture fills its new cell (a window taken out of the video tab gets no size event of its own).
    for (CSmallVideo* window : fullScreenWindows_) window->LayoutVideo();
}

// Reverses EnterFullScreen in order: dialog, user windows, local preview, main place, then the
// records. Without a core the user windows stay where they are.
void CVideoWindows::LeaveFullScreen() {
    if (mainDialog_) mainDialog_->Hide();
    // Every user's window: its channel points at it again, and it is a child of the speaker page again
    // (one that floated before full screen docks too).
    std::vector<CSmallVideo*> users;
    if (CMeetingCore* core = core_())
        core->MeetingState().ForEachWindow([&](uint32_t, ParticipantVideoPort* port) {
            if (auto* window = dynamic_cast<CSmallVideo*>(plat::ui::TargetWindow(port->GetHwnd())))
                users.push_back(window);
        });
    // The windows are collected first and changed here, after the walk over the state has ended,
    // so reparenting does not happen inside its callback.
    for (CSmallVideo* window : users) {
        window->Media().PointChannelAt(window->Handle());
        window->SetFloating(false);
        if (speakers_ && window->GetParent() != speakers_->Page()) window->Reparent(speakers_->Page());
    }
    // Laid out once after the loop, when every user window is back on the page.
    if (speakers_) speakers_->Layout(nullptr);
    if (mainDialog_ && mainDialog_->ShowLocal() && tab_ && tab_->LocalVideo()) {
        tab_->PutWindow(tab_->LocalVideo(), LangKey{"others", "LocalVideo"});
        tab_->LocalVideo()->SetDisplayMode(0);
    }
    // AddPage selects the page it adds, so the main place, put back after the preview, ends up as
    // the visible tab.
    if (mainWasInTab_ && mainPlace_ && tab_) tab_->PutWindow(mainPlace_, LangKey{"others", "MainSpeaker"});
    mainWasInTab_ = false;
    if (mainPlace_) {
        mainPlace_->LayoutVideo();
        mainPlace_->SetDisplayMode(0);
    }
    // Emptying the list turns later ArrangeFullScreen calls into no-ops.
    fullScreenWindows_.clear();
    mainPlaceOn_ = false;
}

// Both lambdas ask for the application on each call instead of keeping a pointer, so they follow a
// core that is created or replaced later and answer null or false when there is no application.
void RegisterVideoWindowPlugins(AppPlugins& plugins) {
    plugins.videoWindows = [] {
        return std::make_unique<CVideoWindows>(
            []() -> CMeetingCore* {
                CParlevoApp* app = TheApp();
                return app ? app->core.get() : nullptr;
            },
            [] {
                CParlevoApp* app = TheApp();
                return app && app->Config().dx_draw != 0;
            });
    };
}
