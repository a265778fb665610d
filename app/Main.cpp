// parlevo: the program. The stop signals (SIGINT, SIGTERM, SIGHUP) end it through its controlled exit, like
// closing its window.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "AppTab.h"
#include "AudioFormPlugin.h"
#include "BroadcastPlugins.h"
#include "EnginePlugins.h"
#include "FileTransferPlugin.h"
#include "MailPlugin.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "ProgramTools.h"
#include "RecordPlayerSlot.h"
#include "camera_ui/CameraDialogs.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageRegistry.h"
#include "videowin/RemoteTune.h"
#include "videowin/VideoWindows.h"

wxIMPLEMENT_APP_NO_MAIN(CParlevoApp);

int main(int argc, char** argv) {
    setenv("GDK_BACKEND", "x11", 0);
    // Blocked before any thread starts, so that only the watcher below takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);  // the desktop session ends
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread([stop] {
        int signal = 0;
        sigwait(&stop, &signal);
        const bool queued = plat::ui::RunOnUiThread(
            [] {
                CParlevoApp* app = TheApp();
                if (app && app->mainWindow) app->mainWindow->ShutDown();
                std::_Exit(-1);
            },
            false);
        if (!queued) std::_Exit(-1);
    }).detach();
    Plugins().tabHost = [] { return std::make_unique<CAppTab>(); };
    // The tool libraries are looked for beside the program; a missing one leaves its tool out.
    Plugins().tools = [] { return std::make_unique<ProgramTools>(ProgramTools::ProgramFolder()); };
    RegisterEnginePlugins(Plugins());
    RegisterBroadcastPlugins(Plugins());
    RegisterFileTransferPlugin(Plugins());
    RegisterVideoWindowPlugins(Plugins());
    RegisterCameraDialogPlugins(Plugins());
    RegisterRecordPlayerPlugin(Plugins());
    RegisterMailPlugin(Plugins());
    RegisterAudioFormPlugin(Plugins());
    Plugins().remoteTune = [](wxWindow* mainWindow, uint32_t user) {
        if (CParlevoApp* app = TheApp(); app && app->core) RunRemoteTune(mainWindow, *app->core, user);
    };
    return wxEntry(argc, argv);
}
