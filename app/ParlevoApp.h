#pragma once
// CParlevoApp: the program's one application object. It reads the command line, starts the platform
// layer, owns the long-lived objects (each in its slot, empty until the part that fills it exists) and
// runs the main window, whose initialisation logs the user in before the window is first shown.
#include <cstdint>
#include <memory>
#include <string>

#include <wx/app.h>

#include "AppPlugins.h"
#include "CommandLine.h"

class ClientConfig;
class CMeetingCore;
class CLoginDialog;
class CFlashDialog;
class CClientChoiceDlg;
class CProxySetDlg;
class CParlevoDlg;

class CParlevoApp : public wxApp {
public:
    CParlevoApp();
    ~CParlevoApp() override;

    bool OnInit() override;
    int OnExit() override;
    // After the main window ended its modal run: deletes the core, the login dialog, the splash and the
    // main window.
    void ExitInstance();

    ClientConfig& Config() { return *config_; }
    const CommandLine& Arguments() const { return commandLine_; }

    // The long-lived objects, in the order of their slots.
    std::unique_ptr<CLoginDialog> login;
    CFlashDialog* splash = nullptr;
    std::unique_ptr<IAppDialog> audioForm;
    std::unique_ptr<IAppDialog> mail;
    std::unique_ptr<IAppDialog> fileTransfer;
    std::unique_ptr<IAppDialog> bandwidthTest;
    std::unique_ptr<CClientChoiceDlg> serverChoice;
    std::unique_ptr<IAppDialog> cameraSetting;
    std::unique_ptr<IAppDialog> fluxDialog;
    std::unique_ptr<CMeetingCore> core;
    std::unique_ptr<IAppDialog> recordPlayer;
    std::unique_ptr<CProxySetDlg> proxy;
    CParlevoDlg* mainWindow = nullptr;
    std::unique_ptr<IScreenShareServer> scrServer;
    std::unique_ptr<IAppDialog> fileSource;
    int32_t meetingMode = 0;
    int32_t openWindows = 0;
    std::string helpFile;

private:
    std::unique_ptr<ClientConfig> config_;
    CommandLine commandLine_;
};

// The application object (null before it exists).
CParlevoApp* TheApp();
