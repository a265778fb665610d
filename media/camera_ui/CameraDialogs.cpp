/*
 * Plugs the camera settings dialog into the program and runs the camera console. The dialog
 * factory creates the settings object and remembers it; the media engine hook later takes the
 * camera links for the core from it, so the factory has to run first for the core to get them. The
 * application and core are looked up at the time of use, because the links are built before the
 * core need exist.
 */
#include "camera_ui/CameraDialogs.h"

#include "ParlevoApp.h"
#include "camera_ui/ControlSetting.h"
#include "camera_ui/WatchControlDlg.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingCoreParts.h"

namespace {

// Borrowed: the unique_ptr returned by the factory owns the object.
CControlSetting* g_setting = nullptr;

CMeetingCore* Core() {
    CParlevoApp* app = TheApp();
    return app ? app->core.get() : nullptr;
}

}  // namespace

CControlSetting* TheCameraSetting() {
    return g_setting;
}

void RunCameraConsole(wxWindow* parent, CMeetingCore& core, uint32_t user, const std::string& name,
                      int codePage) {
    CWatchControlDlg::Links links;
    // The links hold the core by reference, which is enough because the console lives only until
    // DoModal returns.
    links.ownUserId = [&core] { return core.MeetingState().GetOwnUserId(); };
    links.execute = [&core](const void* record, int length) { core.ExecuteCameraCommand(record, length); };
    links.send = [&core](const void* record, int length) { core.SendCameraCommand(record, length); };
    if (CParlevoApp* app = TheApp()) links.ownProtocol = app->Config().decoder_protocol;
    CWatchControlDlg console(parent, std::move(links));
    console.SetTarget(user);
    console.SetCaption(name, codePage);
    console.DoModal();
}

void RegisterCameraDialogPlugins(AppPlugins& plugins) {
    plugins.cameraSetting = []() -> std::unique_ptr<IAppDialog> {
        CParlevoApp* app = TheApp();
        if (!app) return nullptr;
        CControlSetting::Links links;
        links.executor = []() -> CameraCommandExecutor* {
            CMeetingCore* core = Core();
            return core ? &core->CameraCommands() : nullptr;
        };
        // The protocol argument is ignored; the console reads it from the application's
        // configuration.
        links.runOwnConsole = [](const std::string&) {
            CMeetingCore* core = Core();
            if (core && g_setting)
                RunCameraConsole(g_setting->Dialog(), *core, core->MeetingState().GetOwnUserId(), "", 0);
        };
        auto setting = std::make_unique<CControlSetting>(app->Config(), CreateSerialPort(), std::move(links));
        g_setting = setting.get();
        return setting;
    };
    // The core's executor carries commands out on the setting's camera object.
    plugins.mediaEngine = [engine = plugins.mediaEngine](MeetingCoreParts& parts, ClientConfig& config) {
        // The hook registered earlier was captured by value before being replaced, so this calls
        // that one and not itself. It runs first, so the camera links set afterwards stand.
        if (engine) engine(parts, config);
        if (g_setting) parts.camera = g_setting->CoreLinks();
    };
}
