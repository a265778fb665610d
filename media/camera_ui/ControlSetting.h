#pragma once
// CControlSetting: the settings of the camera's control line (protocol, serial port, baud rate, camera
// address). It owns the camera library's camera object for the whole program, applies the stored
// settings to it when its window is made at start-up, and gives the core's command executor the camera
// and a copy of the protocol; the executor is stopped before the camera object is released.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppPlugins.h"
#include "meeting/CameraCommandExecutor.h"
#include "tiltrak/ISerialPort.h"
#include "ui/DialogTemplate.h"

class ClientConfig;
class wxComboBox;
class wxSpinButton;
class wxTextCtrl;

class CControlSetting final : public IAppDialog {
public:
    enum : int {
        IDC_PROTOCOL = 2122,
        IDC_BAUD = 2123,
        IDC_PORT = 2124,
        IDC_ADDR_SPIN = 2115,
        IDC_ADDR = 1013,
        IDC_APPLY = 2116,
        IDC_CANCEL = 2117,
        IDC_TEST = 2155,
    };
    static constexpr char kUsbProtocol[] = "C-WAM";
    // Port numbers the listed serial devices are bound to (the first device is this number).
    static constexpr int kFirstDevicePort = 100;

    struct Links {
        // The core's executor once the core exists (null before).
        std::function<CameraCommandExecutor*()> executor;
        // The console for the own camera (the Test button).
        std::function<void(const std::string& protocol)> runOwnConsole;
        // Where the serial devices are looked for.
        std::string devFolder = "/dev";
    };

    // Makes the camera object (null when the library cannot).
    CControlSetting(ClientConfig& config, ISerialPort* camera, Links links);
    ~CControlSetting() override;

    // The window, filled from the camera object and the configuration; the stored settings applied once.
    void CreateWindow(wxWindow* mainWindow) override;
    void SetLangText() override { SetLang(); }
    // The camera library keeps its protocol files in the folder given (the working folder).
    void SetConfigFolder(const std::string& folder) override {
        if (camera_) camera_->SetConfigDir(folder.c_str());
    }
    // Texts of the language section "DecoderSetting".
    void SetLang();
    void Show();
    // Apply: the chosen settings go to the camera object and the configuration, which is saved.
    void Apply();
    void ProtocolChanged();
    // Stops the executor's repeat worker, then releases the camera object.
    void ReleaseCamera();

    // What the core's executor is built with.
    CameraCommandExecutor::Links CoreLinks();
    ISerialPort* Camera() const { return camera_; }
    plat::ui::TemplateDialog* Dialog() const { return dialog_; }
    wxComboBox* Combo(int id) const;
    const std::vector<std::string>& Protocols() const { return protocols_; }

private:
    void Fill();
    ClientConfig& config_;
    ISerialPort* camera_;
    Links links_;
    plat::ui::TemplateDialog* dialog_ = nullptr;
    std::vector<std::string> protocols_;
    std::vector<std::string> devices_;
};
