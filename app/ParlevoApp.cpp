/*
 * Starts the program and takes its objects down again. OnInit copies the command line into the
 * configuration, brings up the UI layer, fills the object slots from built-in classes and plug-in
 * factories, then lets the main window initialise itself. A normal close ends the process inside
 * CParlevoDlg::ShutDown, so ExitInstance serves a refused start and an exit through wx's own
 * OnExit.
 */
#include "ParlevoApp.h"

#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "ParlevoDlg.h"
#include "ScreenShareInstance.h"
#include "Skintol.h"
#include "base/AppLogger.h"
#include "controls/FlashDialog.h"
#include "dialogs/ClientChoiceDlg.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/ProxySetDlg.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"
#include "net/SendQueue.h"
#include "sys/Paths.h"
#include "ui/WxPump.h"

namespace {

CParlevoApp* theApp = nullptr;

// An unset factory yields a null slot, which is why users of the slots test them first.
std::unique_ptr<IAppDialog> Make(const std::function<std::unique_ptr<IAppDialog>()>& maker) {
    return maker ? maker() : nullptr;
}

}  // namespace

CParlevoApp* TheApp() {
    return theApp;
}

// Built on the first call, so the table can be filled at any time, even during static
// initialisation.
AppPlugins& Plugins() {
    static AppPlugins plugins;
    return plugins;
}

CParlevoApp::CParlevoApp() : config_(std::make_unique<ClientConfig>(plat::DataFolder())) {
    theApp = this;
}

CParlevoApp::~CParlevoApp() {
    if (theApp == this) theApp = nullptr;
}

bool CParlevoApp::OnInit() {
    AppLogger& log = AppLogger::Instance();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    commandLine_ = ParseCommandLine(args);
    // These assignments are unconditional: whatever the parser left in commandLine_ replaces the
    // values config_ held, and userName serves both user_name and auto_loginame.
    config_->corp_code = commandLine_.corpCode;
    config_->corp_name = commandLine_.corpName;
    config_->user_code = commandLine_.userCode;
    config_->user_name = commandLine_.userName;
    config_->auto_loginame = commandLine_.userName;
    config_->auto_login = 1;

    InitializeUI(this, std::hash<std::thread::id>{}(std::this_thread::get_id()));
    log.Write("app start.", 3);
    wxInitAllImageHandlers();
    plat::ui::InstallWxUiPump();
    plat::ui::InstallWxMessageBoxes();
    if (const char* unattended = std::getenv("PARLEVO_UNATTENDED_BOXES"); unattended && *unattended == '1') {
        // For tests of the whole program: boxes are logged and answered as nobody could answer them.
        plat::ui::SetMessageBoxPresenter(
            [](const std::string& text, const std::string& caption, unsigned style) {
                AppLogger::Instance().Printf("message box: [%s] %s", caption.c_str(), text.c_str());
                return plat::ui::UnattendedAnswer(style);
            });
    }
    helpFile = (std::filesystem::current_path() / "Parlevo.chm").string();
    SendQueueBytes = 0;

    // A factory that is set may still return null, hence the second test; the built-in server is
    // used only when no factory is set.
    if (FirstScreenShareInstance()) {
        scrServer = Plugins().screenShareServer ? Plugins().screenShareServer()
                                                : std::make_unique<ScreenShareServer>();
        if (scrServer) {
            scrServer->SetDesktopName("P.SCR");
            log.Write("scr server inited.", 3);
        }
    } else {
        log.Write("another copy runs: no scr server.", 3);
    }

    const AppPlugins& plugins = Plugins();
    splash = new CFlashDialog();
    login = std::make_unique<CLoginDialog>(*config_);
    audioForm = Make(plugins.audioForm);
    bandwidthTest = Make(plugins.bandwidthTest);
    serverChoice = std::make_unique<CClientChoiceDlg>();
    // Its constructor only binds handlers; OnInitDialog below reads the other slots, so they are
    // filled before that call.
    mainWindow = new CParlevoDlg(*this);
    fileTransfer = Make(plugins.fileTransfer);
    mail = Make(plugins.mail);
    recordPlayer = Make(plugins.recordPlayer);
    proxy = std::make_unique<CProxySetDlg>(*config_);
    fileSource = Make(plugins.fileSource);
    cameraSetting = Make(plugins.cameraSetting);
    // Login gets plain pointers to these two dialogs, so both must exist by now and outlive its
    // use of them.
    login->Attach(serverChoice.get(), proxy.get());

    SetTopWindow(mainWindow);
    log.Write("all dialog create.begin do modal", 3);
    // The modal login runs inside this call. It returns false without a sound output, and as wx
    // does not call OnExit after a failed OnInit, the clean-up is called here.
    if (!mainWindow->OnInitDialog()) {
        log.Printf("end modal,result:%d", 1);
        ExitInstance();
        return false;
    }
    mainWindow->Show();
    const wxRect r = mainWindow->GetScreenRect();
    const wxPoint client = mainWindow->ClientToScreen(wxPoint(0, 0));
    const wxSize clientSize = mainWindow->GetClientSize();
    log.Printf("main window shown %d,%d %dx%d, client %d,%d %dx%d", r.x, r.y, r.width, r.height, client.x,
               client.y, clientSize.x, clientSize.y);
    return true;
}

int CParlevoApp::OnExit() {
    AppLogger::Instance().Printf("end modal,result:%d", 0);
    ExitInstance();
    return wxApp::OnExit();
}

// Takes users down before what they use: the core holds pointers to the login dialog and main
// window, and login points to serverChoice and proxy. The two raw pointers are wx windows,
// released through Destroy and then nulled.
void CParlevoApp::ExitInstance() {
    core.reset();
    login.reset();
    if (splash) splash->Destroy();
    splash = nullptr;
    if (mainWindow) mainWindow->Destroy();
    mainWindow = nullptr;
    serverChoice.reset();
    proxy.reset();
    plat::ui::SetMessageBoxPresenter(nullptr);
    plat::ui::UninstallWxUiPump();
}
