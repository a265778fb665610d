#include "ParlevoDlg.h"
#include "TrayIcon.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "ParlevoApp.h"
#include "RemoteControl.h"
#include "Skintol.h"
#include "SoundOutput.h"
#include "StartupRules.h"
#include "base/AppLogger.h"
#include "base/LangText.h"
#include "controls/BitmapRegion.h"
#include "controls/DibMenu.h"
#include "controls/FlashDialog.h"
#include "controls/TextBox.h"
#include "dialogs/ClientChoiceDlg.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/ProxySetDlg.h"
#include "lists/HandDlg.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"
#include "msg/MessageLoop.h"
#include "protocol/CoreMessages.h"
#include "sys/Paths.h"
#include "ui/WxPump.h"

#ifndef PARLEVO_DIRECTORY_HOST
#define PARLEVO_DIRECTORY_HOST "localhost"
#endif

namespace {

wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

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
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ShutDown(-1); });
}

CParlevoDlg::~CParlevoDlg() {
    plat::ui::SetOwnerWindow(handle_, nullptr);
    plat::ui::DestroyTarget(handle_);
}

bool CParlevoDlg::OnInitDialog() {
    AppLogger& log = AppLogger::Instance();
    ClientConfig& config = app_.Config();
    // 1-3: the window's own set-up: its font and icon.
    log.Write("CParlevoDlg init...", 3);
    notInWaitingRoom_ = false;
    plat::ui::SetOwnerWindow(handle_, this);
    menuFont_ = wxFont(wxFontInfo(wxSize(0, 12)).Family(wxFONTFAMILY_SWISS));
    const wxImage logo = LoadDibImage((plat::ResourceFolder() / "logo.bmp").string());
    if (logo.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(logo.Scale(32, 32, wxIMAGE_QUALITY_HIGH)));
        SetIcon(icon);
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
    // 8, 10, 12: the menus (native, with their text map) and the selected skin command.
    BuildMenus();
    skinCommand_ = 5050 + config.skin;
    // 13: the controls.
    CreateControls();
    // 14: the meeting core.
    CreateMeetingCore();
    CreateListPages();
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
    // 19: the tool tab host.
    if (Plugins().tabHost) tabHost_ = Plugins().tabHost();
    if (tabHost_) {
        if (wxWindow* host = tabHost_->Create(pageArea_)) {
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(host, 1, wxEXPAND);
            pageArea_->SetSizer(sizer);
        }
    }
    controlsCreated_ = true;
    // 21: the audio settings form's window.
    if (app_.audioForm) app_.audioForm->CreateWindow(this);
    // 22: nothing more starts without a sound output.
    if (!app_.core->MeetingState().HasSoundOutput()) {
        LangMessageBox("ErrNOResourceNeeded", plat::ui::MB_OK | plat::ui::MB_ICONERROR, handle_);
        if (app_.splash) app_.splash->Hide();
        return false;
    }
    // 25: the caption as built.
    caption_ = GetTitle().utf8_string();
    // 27: the windows of the long-lived dialogs, none shown.
    if (app_.bandwidthTest) app_.bandwidthTest->CreateWindow(this);
    if (app_.serverChoice) {
        app_.serverChoice->Create();
        app_.serverChoice->SetServer(PARLEVO_DIRECTORY_HOST, kDirectoryPort);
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
    // 34: the main video dialog and the about box.
    if (video_) video_->CreateMainVideoDialog(this);
    fullScreen_ = false;
    about_ = new CAboutDialog();
    // 35: the login, before the window is first shown.
    app_.login->DoModal();
    // 36-37: lay out and run.
    if (tabHost_) tabHost_->ActivateFirstPage();
    LayOut();
    app_.core->SetRunning(true);
    StartCommands();
    return true;
}

void CParlevoDlg::BuildMenus() {
    auto* system = new wxMenu;
    system->Append(wxID_ANY, "Login");
    system->AppendSeparator();
    system->Append(ID_MENU_EXIT, "Exit");
    auto* help = new wxMenu;
    help->Append(ID_MENU_ABOUT, "About");
    auto* bar = new wxMenuBar;
    bar->Append(system, "System");
    bar->Append(help, "Help");
    SetMenuBar(bar);
    menu_ = std::make_unique<CDIBMenu>(bar);
    menu_->MakeOwnerDraw();
    const int loginId = system->FindItemByPosition(0)->GetId();
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (!loggedIn_ && app_.login) app_.login->DoModal();
        },
        loginId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ShutDown(-1); }, ID_MENU_EXIT);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (about_) about_->Popup();
        },
        ID_MENU_ABOUT);
}

void CParlevoDlg::CreateControls() {
    auto* root = new wxPanel(this);
    splitter_ = new wxSplitterWindow(root, IDC_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3DSASH | wxSP_LIVE_UPDATE);
    splitter_->SetMinimumPaneSize(45);
    pageArea_ = new wxPanel(splitter_, IDC_TABHOST);
    pageArea_->SetBackgroundColour(wxColour(0xF4, 0xF6, 0xF9));
    messages_ = std::make_unique<CTextBox>(splitter_, IDC_MESSAGES);
    splitter_->SplitHorizontally(pageArea_, messages_->Window(), 305);

    auto* column = new wxPanel(root);
    auto* videoArea = new wxPanel(column, IDC_VIDEOTAB, wxDefaultPosition, wxSize(176, 144));
    videoArea->SetBackgroundColour(wxColour(0x20, 0x24, 0x2B));
    if (Plugins().videoWindows) video_ = Plugins().videoWindows();
    if (video_) {
        if (wxWindow* tab = video_->CreateLocalVideoTab(videoArea)) {
            auto* s = new wxBoxSizer(wxVERTICAL);
            s->Add(tab, 1, wxEXPAND);
            videoArea->SetSizer(s);
        }
    }
    info_ = new wxStaticText(column, IDC_INFO, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    info_->SetFont(menuFont_);
    waitingRoom_ = std::make_unique<CTextBox>(column, IDC_WAITROOM);
    screenSend_ = new wxButton(column, IDC_SCREENSEND, wxString());
    auto* hidden = new wxButton(column, IDC_HIDDEN, wxString());
    hidden->Hide();
    remoteControl_ = new wxButton(column, RemoteControl::kButtonId, wxString());
    leave_ = new wxButton(column, IDC_LEAVE, wxString());
    leave_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShutDown(-1); });

    auto* col = new wxBoxSizer(wxVERTICAL);
    col->Add(videoArea, 0, wxEXPAND | wxBOTTOM, 6);
    col->Add(info_, 0, wxEXPAND | wxBOTTOM, 4);
    col->Add(waitingRoom_->Window(), 1, wxEXPAND | wxBOTTOM, 6);
    col->Add(screenSend_, 0, wxEXPAND | wxBOTTOM, 4);
    col->Add(remoteControl_, 0, wxEXPAND | wxBOTTOM, 4);
    col->Add(leave_, 0, wxEXPAND);
    column->SetSizer(col);

    auto* rows = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(CreateListSelector(root), 0, wxEXPAND | wxTOP | wxLEFT | wxBOTTOM, 6);
    rows->Add(splitter_, 1, wxEXPAND | wxALL, 6);
    rows->Add(column, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 6);
    root->SetSizer(rows);
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, IDC_STATUS);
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
    hand_ = new CHandDlg();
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

void CParlevoDlg::ChooseLanguage() {
    ClientConfig& config = app_.Config();
    LoadLanguageFile(LanguageFileFor(config.language));
    config.Save();
}

void CParlevoDlg::RefreshTexts() {
    if (app_.proxy) app_.proxy->SetLangText();
    if (app_.fileTransfer) app_.fileTransfer->SetLangText();
    info_->SetLabel(Wx(GetLangText("ST", "Info")));
    leave_->SetLabel(Wx(GetLangText("ST", "Leave")));
    screenSend_->SetLabel(Wx(GetLangText("ST", "ScreenSend")));
    if (remote_) remote_->RefreshLabel();
    const LangKey top[] = {LangKey{"MainMenu", "System"}, LangKey{"MainMenu", "Help"}};
    for (int p = 0; p < 2; ++p) menu_->SetItemText(p, GetLangText(top[p]), 0);
    if (CDIBMenu* system = menu_->GetSubMenu(0)) {
        system->SetItemText(0, GetLangText("System", "Login"), system->Index());
        system->SetItemText(2, GetLangText("System", "Exit"), system->Index());
    }
    if (CDIBMenu* help = menu_->GetSubMenu(1))
        help->SetItemText(0, GetLangText("Help", "About"), help->Index());
    SetTitle(std::string_view(GetLangText("ST", "Caption")));
    RefreshListTexts();
    RefreshRecordingTexts();
    RefreshCommandLabels();
}

void CParlevoDlg::LayOut() {
    Layout();
    if (wxWindow* root = GetChildren().GetFirst() ? GetChildren().GetFirst()->GetData() : nullptr)
        root->Layout();
    // Placed by the window manager, so that two copies do not cover each other exactly.
    Refresh();
    Update();
}

void CParlevoDlg::SetTitle(std::string_view utf8) {
    wxFrame::SetTitle(wxString::FromUTF8(utf8.data(), utf8.size()));
}

void CParlevoDlg::EnableMenuItem(int id, bool enable) {
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(id)) bar->Enable(id, enable);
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
