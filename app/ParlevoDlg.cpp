#include "ParlevoDlg.h"
#include "TrayIcon.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "AudioFormPlugin.h"
#include "MainImages.h"
#include "MainMenus.h"
#include "ParlevoApp.h"
#include "RemoteControl.h"
#include "Skintol.h"
#include "SoundOutput.h"
#include "StartupRules.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "controls/BitmapRegion.h"
#include "controls/DibMenu.h"
#include "controls/EditBox.h"
#include "controls/FlashDialog.h"
#include "dialogs/ClientChoiceDlg.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/ProxySetDlg.h"
#include "display/HardwareStretch.h"
#include "lists/AllUserListCtrl.h"
#include "lists/HandDlg.h"
#include "lists/MeetingListCtrl.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"
#include "msg/MessageLoop.h"
#include "protocol/CoreMessages.h"
#include "sys/Paths.h"
#include "ui/WxPump.h"

namespace {

// How long the exit waits for the last records to leave.
constexpr uint32_t kDrainMs = 1000;

}  // namespace

CParlevoDlg::CParlevoDlg(CParlevoApp& app)
    : CDIBDialog(kTemplateId, nullptr, "Parlevo", wxSize(820, 580)),
      app_(app),
      handle_(plat::ui::CreateTarget()) {
    BindCoreMessages();
    BindNoteMessages();
    BindMainCommands();
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ShutDown(); });
}

CParlevoDlg::~CParlevoDlg() {
    plat::ui::SetOwnerWindow(handle_, nullptr);
    plat::ui::DestroyTarget(handle_);
}

bool CParlevoDlg::OnInitDialog() {
    AppLogger& log = AppLogger::Instance();
    ClientConfig& config = app_.Config();
    // 1-3: the window's own set-up: its font, its big and small icons.
    log.Write("CParlevoDlg init...", 3);
    notInWaitingRoom_ = false;
    plat::ui::SetOwnerWindow(handle_, this);
    menuFont_ = wxFont(wxFontInfo(wxSize(0, 12)).Family(wxFONTFAMILY_SWISS));
    SetFont(menuFont_);
    const wxImage logo = LoadDibImage((plat::ResourceFolder() / "logo.bmp").string());
    if (logo.IsOk()) {
        wxIconBundle icons;
        for (int size : {32, 16}) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(logo.Scale(size, size, wxIMAGE_QUALITY_HIGH)));
            icons.AddIcon(icon);
        }
        SetIcons(icons);
    }
    // 4: the language file to start with; the stored language replaces it below.
    LoadLanguageFile("lang_cn.ini");
    // 5-6: the sound output. Without one the start is stopped further down.
    sound_ = OpenSoundOutputFor(Plugins());
    const int opened = sound_ ? sound_->Init(handle_, 2) : ISoundOutput::kNoDevice;
    if (opened == ISoundOutput::kNoDevice)
        plat::ui::MessageBox("Without Sound Card, this program can't run correctly.", "Parlevo",
                             plat::ui::MB_OK);
    if (sound_ && (opened < 0 || sound_->SetPrimaryFormat(1, 11025, 16) < 0))
        LangMessageBox("InitializeError", plat::ui::MB_OK, handle_);
    // 7: the splash.
    if (app_.splash) {
        app_.splash->Show();
        app_.splash->Update();
        plat::ui::SendMessage(app_.splash->Handle(), WM_SPLASHNOTIFY, 1, 0);
    }
    // 8, 10, 12: the menus (native, with their text map), the skin list and the selected skin command.
    BuildMenus();
    // 9: the pointer window, a top-level window of its own; the core is handed it below.
    hand_ = new CHandDlg();
    skins_ = mainmenus::SkinEntries(*CurrentLanguageFile());
    skinCommand_ = mainmenus::kFirstSkin + config.skin;
    // 11: the image lists.
    images_ = MainImages::Load();
    // 13: the controls.
    CreateControls();
    // 14: the meeting core.
    CreateMeetingCore();
    CreateListPages();
    // 2: the create-meeting and join buttons start disabled.
    if (wxWindow* create = OwnControl(IDC_CREATE_MEETING)) create->Disable();
    if (wxWindow* join = meetingPage_ ? meetingPage_->FindWindow(IDC_JOIN_MEETING) : nullptr) join->Disable();
    CreateRemoteControl();
    CreateRecordingControl();
    // 15-17: the tools and the presentation host.
    if (Plugins().tools) tools_ = Plugins().tools();
    if (tools_) {
        tools_->CreateTools(this, *app_.core);
        tools_->CreatePresentationHost(this);
        BindToolCommands();
    }
    // 18: the download folder, emptied of slide decks.
    const auto download = std::filesystem::path(config.folder) / "CPDown";
    PrepareDownloadFolder(download);
    if (tools_) tools_->SetDownloadFolder(download.string());
    // 19: the tool tab host with the tools' pages.
    CreateTabHost();
    controlsCreated_ = true;
    // 21: the audio settings form's window.
    if (app_.audioForm) app_.audioForm->CreateWindow(this);
    // 22: nothing more starts without a sound output.
    if (!app_.core->MeetingState().HasSoundOutput()) {
        LangMessageBox("ErrNOResourceNeeded", plat::ui::MB_OK | plat::ui::MB_ICONERROR, handle_);
        if (app_.splash) app_.splash->Hide();
        return false;
    }
    // 23: the microphone is not heard on the speakers and is the recording source; the volume sliders
    // show the card's volumes.
    SetUpSoundCard(app_.audioForm.get());
    // 25: the caption as built.
    caption_ = GetTitle().utf8_string();
    // 26: the camera library's configuration folder.
    if (app_.cameraSetting)
        app_.cameraSetting->SetConfigFolder((std::filesystem::path(config.folder) / "").string());
    // 27: the windows of the long-lived dialogs, none shown.
    if (app_.bandwidthTest) app_.bandwidthTest->CreateWindow(this);
    if (app_.serverChoice) {
        app_.serverChoice->Create();
        app_.serverChoice->SetServer(config.directory_host, kDirectoryPort);
    }
    for (IAppDialog* d : {app_.fileTransfer.get(), app_.mail.get(), app_.recordPlayer.get()})
        if (d) d->CreateWindow(this);
    if (app_.proxy) app_.proxy->Create();
    if (Plugins().fluxDialog) app_.fluxDialog = Plugins().fluxDialog();
    if (app_.fluxDialog) app_.fluxDialog->CreateWindow(this);
    if (app_.cameraSetting) app_.cameraSetting->CreateWindow(this);
    // 28: state flags.
    soundMuted_ = false;
    loggedIn_ = false;
    inMeeting_ = false;
    spare_ = false;
    // 29-31: the stored language, the texts, the splash goes.
    ChooseLanguage();
    RefreshTexts();
    if (app_.splash) {
        plat::ui::SendMessage(app_.splash->Handle(), WM_SPLASHNOTIFY, 0, 0);
        app_.splash->Hide();
    }
    // 32: the audio/video settings.
    if (Plugins().runAvWizard) Plugins().runAvWizard(this);
    // 33: on the first run the drawing follows what the display can stretch.
    if (config.first_run == 1) config.dx_draw = display::HasHardwareStretchBlt() ? 1 : 0;
    // 34: the main video dialog and the about box.
    if (video_) {
        video_->CreateMainVideoDialog(this);
        video_->SetFullScreenLinks([this] { return fullScreen_; }, [this] { LeaveFullScreen(); });
    }
    fullScreen_ = false;
    about_ = new CAboutDialog();
    // 35: the login, before the window is first shown.
    app_.login->DoModal();
    // 36-37: lay out and run.
    if (tabHost_) tabHost_->ActivateFirstPage();
    LayoutButtons();
    meetingPage_->List().SetSmallImages(images_->small.Wx());
    allUsersPage_->List().SetSmallImages(images_->small.Wx());
    userPage_->List().SetSmallImages(images_->small.Wx());
    LayoutRightColumn();
    LayOut();
    app_.core->SetRunning(true);
    StartCommands();
    return true;
}

void CParlevoDlg::CreateMeetingCore() {
    MeetingCoreParts parts;
    if (sound_) {
        ISoundOutput* output = sound_.get();
        parts.makePlayer = [output] { return output->MakePlayer(); };
    }
    if (video_) {
        IVideoWindows* video = video_.get();
        parts.makeMainVideo = [video] { return video->MakeMainVideo(); };
    }
    if (Plugins().mediaEngine) Plugins().mediaEngine(parts, app_.Config());
    parts.mainWindow = handle_;
    parts.handWindow = hand_->Handle();
    parts.loginDialog = app_.login->Handle();
    parts.mainDialog = this;
    parts.infoView = messages_.get();
    parts.login = app_.login.get();
    parts.exitProgram = [this](int code) { ShutDown(code); };
    parts.fileTransfer = dynamic_cast<FilePacketPort*>(app_.fileTransfer.get());
    app_.core = std::make_unique<CMeetingCore>(app_.Config(), std::move(parts));
    app_.login->SetCore(app_.core.get());
}

void CParlevoDlg::LayOut() {
    OnRelayout();
    // Placed by the window manager, so that two copies do not cover each other exactly.
    Refresh();
    Update();
}

void CParlevoDlg::SetTitle(std::string_view utf8) {
    wxFrame::SetTitle(wxString::FromUTF8(utf8.data(), utf8.size()));
}

void CParlevoDlg::EnableMenuItem(int id, bool enable) {
    const int native = mainmenus::NativeId(id);
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(native)) bar->Enable(native, enable);
}

void CParlevoDlg::ShutDown(int exitCode) {
    AppLogger& log = AppLogger::Instance();
    if (!shuttingDown_) {
        shuttingDown_ = true;
        log.Write("shut down.", 3);
        if (video_) video_->DestroyMainVideoDialog();
        StopReplay();
        CMeetingCore* core = app_.core.get();
        if (core) {
            core->SetRunning(false);
            if (AudioCapturePort* audio = core->AudioCapture()) audio->Stop();
            const uint32_t meeting = core->MeetingState().GetMeetingId();
            const uint32_t own = core->MeetingState().GetOwnUserId();
            if (meeting != 0) core->LeaveMeeting(meeting, own);
            if (core->State() == CMeetingClient::kLoggedIn) core->Logout();
        }
        tray_.reset();
        if (core) {
            // The leave and logout records go out before the connection closes, for at most a second.
            if (!core->DrainSendQueue(kDrainMs)) log.Write("shut down: records left unsent.", 3);
            // The parser stops first: it hands tool data to the tools until then.
            core->StopParser();
            core->CloseConnection();
        }
        if (tabHost_) tabHost_->DropPages();
        if (core) core->Shutdown();
        if (tools_) tools_->Destroy();
        app_.Config().Save();
        if (core) core->DestroyVideoCapture();
        UninitializeUI();
    }
    std::_Exit(exitCode);
}
