// The camera dialogs under Xvfb against a fake camera object: the settings filled and applied at start
// (protocols from the library, COM ports and USB serial adapters, baud rates, address), the USB camera
// taking the capture device's index, the executor stopped before the camera is released; the console's
// buttons sending their start and stop numbers, AU, presets, the own camera carried out at once and
// another's sent; screenshots of both.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "VideoWindowTestSupport.h"
#include "camera_ui/ControlSetting.h"
#include "camera_ui/HoldButton.h"
#include "camera_ui/WatchControlDlg.h"
#include "core/MeetingCoreFakes.h"
#include "meeting/CameraCommand.h"
#include "meeting/ClientConfig.h"
#include "sys/Paths.h"
#include "sys/SerialPort.h"
#include "ui/UiTestSupport.h"

namespace {

// The tests compare against these texts. The value of Pos ends in a blank, yet the preset test
// expects "Position12" without one.
constexpr char kLanguage[] =
    "[DecoderSetting]\nDecoderSetting=Camera control\nProtocolSetting=Protocol\nSerialSetting=Serial port\n"
    "PautRateSetting=Baud rate\nAddrSetting=Address\nAddrRange=(0 - "
    "63)\nApply=Apply\nCancel=Cancel\nTest=Test\n"
    "[Console]\nRecordPos=Save position\nRestorePos=Go to position\nPos=Position \n";

// A camera object that lists protocols and records every call with its argument.
class ListingCamera final : public ISerialPort {
public:
    std::vector<std::string> calls;
    bool Release() override { return Note("Release"); }
    bool SetComPort(int port) override { return Note("SetComPort(" + std::to_string(port) + ")"); }
    bool SetConfigDir(const char*) override { return Note("SetConfigDir"); }
    // The caller's array needs room for at least four rows. The call is left out of `calls`, so
    // the expected lists hold only what changes or drives the camera.
    bool ListProtocols(char (*names)[kNameSize], int* count) override {
        const char* list[] = {"PELCO-D", "PELCO-P", "HTWY", "C-WAM"};
        for (int i = 0; i < 4; ++i) std::strcpy(names[i], list[i]);
        *count = 4;
        return true;
    }
    bool SelectProtocol(const char* name) override {
        return Note(std::string("SelectProtocol(") + name + ")");
    }
    bool SetBaudRate(int baud) override { return Note("SetBaudRate(" + std::to_string(baud) + ")"); }
    // Differs from the stored 9600, so a test can tell whether the baud rate box shows the
    // library's answer or the configuration. Like the protocol list, the query is not recorded.
    bool GetBaudRate(int* baud) override {
        *baud = 4800;
        return true;
    }
    bool GetDevices(char (*)[kNameSize], int*) override { return false; }
    bool SetAddress(int a) override { return Note("SetAddress(" + std::to_string(a) + ")"); }
    bool PanLeftStart() override { return Note("PanLeftStart"); }
    bool PanLeftStop() override { return Note("PanLeftStop"); }
    bool PanRightStart() override { return Note("PanRightStart"); }
    bool PanRightStop() override { return Note("PanRightStop"); }
    bool TiltUpStart() override { return Note("TiltUpStart"); }
    bool TiltUpStop() override { return Note("TiltUpStop"); }
    bool TiltDownStart() override { return Note("TiltDownStart"); }
    bool TiltDownStop() override { return Note("TiltDownStop"); }
    bool SavePreset(int n) override { return Note("SavePreset(" + std::to_string(n) + ")"); }
    bool RecallPreset(int n) override { return Note("RecallPreset(" + std::to_string(n) + ")"); }
    bool AuxCommand(int on) override { return Note("AuxCommand(" + std::to_string(on) + ")"); }
    bool FocusStart(int d) override { return Note("FocusStart(" + std::to_string(d) + ")"); }
    bool FocusStop(int d) override { return Note("FocusStop(" + std::to_string(d) + ")"); }
    bool IrisStart(int d) override { return Note("IrisStart(" + std::to_string(d) + ")"); }
    bool IrisStop(int d) override { return Note("IrisStop(" + std::to_string(d) + ")"); }
    bool ZoomStart(int d) override { return Note("ZoomStart(" + std::to_string(d) + ")"); }
    bool ZoomStop(int d) override { return Note("ZoomStop(" + std::to_string(d) + ")"); }
    bool AuxSwitch1(int) override { return false; }
    bool AuxSwitch2(int) override { return false; }
    bool AuxSwitch3(int) override { return false; }

private:
    // Reports success to the caller and appends in call order, which the tests compare exactly.
    // The lock keeps the list whole if calls come from more than one thread.
    bool Note(std::string call) {
        std::lock_guard hold(lock_);
        calls.push_back(std::move(call));
        return true;
    }
    std::mutex lock_;
};

// The condition is never met, so the user interface runs for the full time and pending paints and
// events get handled.
void Settle(int ms = 200) {
    uitest::RunUiUntil([] { return false; }, ms);
}

// Installs the texts before a test builds its dialog and supplies the parent window. The frame is
// removed with Destroy(), the wxWidgets way for top-level windows, which may still have events
// pending.
class CameraDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InstallTestLanguage("lang_camera.ini", kLanguage), 0);
        frame_ = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(300, 200));
        frame_->Show();
    }
    void TearDown() override { frame_->Destroy(); }
    wxFrame* frame_ = nullptr;
};

TEST_F(CameraDialogFixture, SettingsAreFilledAppliedAndSaved) {
    // Two USB serial adapters in a device folder of the test's own.
    const auto dev = plat::DataFolder() / "dev";
    std::filesystem::create_directories(dev);
    // Only the first two names count as adapters; ttyS0 and null are there to show that other
    // entries of the folder are left out.
    for (const char* name : {"ttyUSB0", "ttyACM1", "ttyS0", "null"}) std::ofstream(dev / name) << "";
    std::filesystem::create_directories(plat::DataFolder() / "camera");
    ClientConfig config(plat::DataFolder() / "camera");
    config.decoder_protocol = "PELCO-P";
    config.decoder_com = "COM3";
    config.decoder_paudrate = "9600";
    config.decoder_addr = "5";
    ListingCamera camera;
    // The third link replaces the device folder that is searched for adapters, so the result does
    // not depend on the machine's own devices.
    CControlSetting setting(config, &camera, {nullptr, nullptr, dev.string()});
    setting.CreateWindow(frame_);
    // The stored settings were applied at once, and the dialog stays hidden.
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"SelectProtocol(PELCO-P)", "SetComPort(3)",
                                                      "SetBaudRate(9600)", "SetAddress(5)"}));
    EXPECT_FALSE(setting.Dialog()->IsShown());
    EXPECT_EQ(setting.Protocols(), (std::vector<std::string>{"PELCO-D", "PELCO-P", "HTWY", "C-WAM"}));
    // Eleven entries are COM1 to COM9 at indexes 0 to 8, then the two adapters in name order,
    // which puts ttyACM1 before ttyUSB0.
    wxComboBox* ports = setting.Combo(CControlSetting::IDC_PORT);
    ASSERT_EQ(ports->GetCount(), 11u);
    EXPECT_EQ(ports->GetString(8), "COM9");
    EXPECT_EQ(ports->GetString(9), (dev / "ttyACM1").string());
    EXPECT_EQ(ports->GetString(10), (dev / "ttyUSB0").string());
    EXPECT_EQ(setting.Combo(CControlSetting::IDC_BAUD)->GetString(4), "19200");
    setting.Show();
    Settle(300);
    vwtest::Grab(*setting.Dialog())
        .SaveFile((plat::DataFolder() / "camera-setting.png").string(), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(setting.Dialog()->GetTitle(), "Camera control");

    // COM7 passes 7; a protocol change shows the library's baud rate.
    camera.calls.clear();
    setting.Combo(CControlSetting::IDC_PROTOCOL)->SetStringSelection("PELCO-D");
    // Setting the selection from code raises no wxWidgets event, so the handler is called by hand.
    setting.ProtocolChanged();
    EXPECT_EQ(setting.Combo(CControlSetting::IDC_BAUD)->GetValue(), "4800");
    ports->SetStringSelection("COM7");
    setting.Apply();
    // The first SelectProtocol comes from ProtocolChanged(), which needs the protocol chosen
    // before it can ask for the baud rate; the second comes from Apply(), which sends all four
    // settings again. The address is still the stored 5.
    EXPECT_EQ(camera.calls,
              (std::vector<std::string>{"SelectProtocol(PELCO-D)", "SelectProtocol(PELCO-D)", "SetComPort(7)",
                                        "SetBaudRate(4800)", "SetAddress(5)"}));
    EXPECT_EQ(config.decoder_com, "COM7");
    EXPECT_EQ(config.decoder_paudrate, "4800");
    // A second configuration object on the same folder sees only what Apply() wrote to disk, not
    // the values in memory.
    ClientConfig saved(plat::DataFolder() / "camera");
    EXPECT_EQ(saved.decoder_protocol, "PELCO-D");

    // An adapter is bound to a port number of its own, which names its device.
    camera.calls.clear();
    ports->SetStringSelection((dev / "ttyUSB0").string());
    setting.Apply();
    // Apply() selects the protocol first, so the port is the call at index 1. ComPortDevice() then
    // has to lead from number 101 back to the adapter's path.
    EXPECT_EQ(camera.calls[1], "SetComPort(101)");
    EXPECT_EQ(plat::ComPortDevice(101), (dev / "ttyUSB0").string());
    EXPECT_EQ(config.decoder_com, (dev / "ttyUSB0").string());

    // The USB camera takes the capture device's index whatever port is chosen.
    config.cap_device = 1;
    camera.calls.clear();
    setting.Combo(CControlSetting::IDC_PROTOCOL)->SetStringSelection("C-WAM");
    ports->SetStringSelection("COM4");
    setting.Apply();
    EXPECT_EQ(camera.calls[1], "SetComPort(1)");
}

TEST_F(CameraDialogFixture, TheExecutorStopsBeforeTheCameraIsReleased) {
    ClientConfig config(plat::DataFolder() / "camera2");
    config.decoder_protocol = "C-WAM";
    ListingCamera camera;
    // The dialog and the executor need each other: the executor is built from the dialog's links,
    // and the dialog stops the executor. The lambda reads this pointer when called, so it may stay
    // null until the executor exists. Being declared later, `commands` is also destroyed before
    // `setting`.
    CameraCommandExecutor* executor = nullptr;
    CControlSetting setting(config, &camera, {[&] { return executor; }, nullptr, "/nonexistent"});
    CameraCommandExecutor commands(setting.CoreLinks());
    executor = &commands;
    // Before the window exists commands are not carried out.
    CameraCommand up{0, "1", 0};
    const auto bytes = up.ToBytes();
    commands.ExecuteCameraCommand(bytes.data(), 24);
    EXPECT_TRUE(camera.calls.empty());
    setting.CreateWindow(frame_);
    // Drops the settings that CreateWindow() has just applied, so that the list starts with the
    // move.
    camera.calls.clear();
    commands.ExecuteCameraCommand(bytes.data(), 24);  // a held move of the USB camera repeats
    EXPECT_TRUE(commands.Repeating());
    setting.ReleaseCamera();
    EXPECT_FALSE(commands.Repeating());
    ASSERT_FALSE(camera.calls.empty());
    // Release being the last entry shows that no repeated move slipped in after it, which could
    // happen if the repeating were stopped later.
    EXPECT_EQ(camera.calls.back(), "Release");
    const size_t released = camera.calls.size();
    commands.ExecuteCameraCommand(bytes.data(), 24);
    EXPECT_EQ(camera.calls.size(), released);  // nothing reaches a released camera
}

// Keeps the route along with the command, since the record itself does not tell which callback
// received it.
struct SentCommand {
    bool executed;  // carried out at once (own camera) or sent
    CameraCommand command;
};

class ConsoleFixture : public CameraDialogFixture {
protected:
    // The own user id is fixed at 2001, so Make(2001) gives a console for the own camera and any
    // other target one for somebody else's. Both callbacks append to the same list, which
    // preserves the order across the two routes. They capture the fixture, so a console must not
    // outlive it; the frame is its parent, and each test destroys its console itself.
    CWatchControlDlg* Make(uint32_t target, std::string protocol = "PELCO-D") {
        CWatchControlDlg::Links links;
        links.ownUserId = [] { return 2001u; };
        links.execute = [this](const void* r, int n) { sent_.push_back({true, CameraCommand::Parse(r, n)}); };
        links.send = [this](const void* r, int n) { sent_.push_back({false, CameraCommand::Parse(r, n)}); };
        links.ownProtocol = std::move(protocol);
        auto* console = new CWatchControlDlg(frame_, std::move(links));
        console->SetTarget(target);
        return console;
    }
    std::vector<int> Numbers() {
        std::vector<int> out;
        for (const SentCommand& s : sent_) out.push_back(s.command.Number());
        return out;
    }
    std::vector<SentCommand> sent_;
};

TEST_F(ConsoleFixture, EachButtonSendsItsStartAndStop) {
    CWatchControlDlg* console = Make(42);
    console->SetCaption("carol", 0);
    console->Show();
    Settle();
    EXPECT_EQ(console->GetTitle(), "carol");
    EXPECT_EQ(console->FindWindow(CWatchControlDlg::IDC_CAPTION)->GetLabel(), "carol");
    // Each button is paired with its start number, and the stop number is one higher: IDC_ZI
    // starts with 19 and stops with 20. The numbers 9 and 10 are missing because AU works
    // differently and is checked below.
    const std::pair<int, int> buttons[] = {
        {CWatchControlDlg::IDC_U, 1},   {CWatchControlDlg::IDC_D, 3},   {CWatchControlDlg::IDC_L, 5},
        {CWatchControlDlg::IDC_R, 7},   {CWatchControlDlg::IDC_AI, 11}, {CWatchControlDlg::IDC_AD, 13},
        {CWatchControlDlg::IDC_FI, 15}, {CWatchControlDlg::IDC_FD, 17}, {CWatchControlDlg::IDC_ZI, 19},
        {CWatchControlDlg::IDC_ZD, 21},
    };
    for (const auto& [id, start] : buttons) {
        sent_.clear();
        CHoldButton* b = console->Button(id);
        ASSERT_NE(b, nullptr);
        // The mouse going down and coming up on the button.
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        // ProcessEvent() runs the handlers before it returns, so the commands can be compared
        // without waiting for the event loop.
        b->GetEventHandler()->ProcessEvent(down);
        EXPECT_TRUE(b->IsDown());
        wxMouseEvent up(wxEVT_LEFT_UP);
        b->GetEventHandler()->ProcessEvent(up);
        EXPECT_EQ(Numbers(), (std::vector<int>{start, start + 1})) << id;
        for (const SentCommand& s : sent_) EXPECT_FALSE(s.executed);  // another's camera: sent
    }
    // Releasing zoom-in for user 42: 42, "20" and fourteen zeros, then 0.
    std::array<uint8_t, 24> record{};
    record[0] = 42;
    record[4] = '2';
    record[5] = '0';
    sent_.clear();
    console->Button(CWatchControlDlg::IDC_ZI)->Press();
    console->Button(CWatchControlDlg::IDC_ZI)->Release();
    EXPECT_EQ(sent_.back().command.ToBytes(), record);

    // AU twice: 9, 9, 10.
    sent_.clear();
    // Two presses and two releases give three commands, so AU does not send a start and a stop for
    // every press as the other buttons do.
    for (int i = 0; i < 2; ++i) {
        console->Button(CWatchControlDlg::IDC_AU)->Press();
        console->Button(CWatchControlDlg::IDC_AU)->Release();
    }
    EXPECT_EQ(Numbers(), (std::vector<int>{9, 9, 10}));
    Settle(300);
    vwtest::Grab(*console).SaveFile((plat::DataFolder() / "camera-console.png").string(), wxBITMAP_TYPE_PNG);
    console->Destroy();
}

TEST_F(ConsoleFixture, PresetsAndTheOwnCamera) {
    CWatchControlDlg* console = Make(2001, "HTWY");
    wxComboBox* presets = console->Presets();
    // The list counts from 0 but the presets on the wire from 1: index 11 is "Position12", and
    // index 0 is sent as value 1.
    ASSERT_EQ(presets->GetCount(), 12u);
    EXPECT_EQ(presets->GetString(11), "Position12");
    EXPECT_EQ(presets->GetSelection(), 0);
    // The own HTWY head cannot turn right or zoom out.
    EXPECT_FALSE(console->Button(CWatchControlDlg::IDC_R)->IsEnabled());
    EXPECT_FALSE(console->Button(CWatchControlDlg::IDC_ZD)->IsEnabled());
    EXPECT_TRUE(console->Button(CWatchControlDlg::IDC_L)->IsEnabled());
    console->RestorePosition();
    presets->SetSelection(2);
    // Selecting from code raises no event, so the handler is called by hand. It lets the console
    // remember entry 2, which is needed because the typed name below leaves nothing selected.
    console->PresetSelected(2);
    presets->SetValue("Door");  // typed: nothing selected
    // Saves to the remembered entry 2, sent as number 23 with value 3, and puts the typed name in
    // its place in the list.
    console->RecordPosition();
    EXPECT_EQ(presets->GetString(2), "Door");
    presets->SetSelection(4);
    console->RestorePosition();
    // The three commands are recall of preset 1, save of preset 3 and recall of preset 5. Choosing
    // an entry and typing a name send nothing.
    ASSERT_EQ(sent_.size(), 3u);
    EXPECT_EQ(sent_[0].command.Number(), 24);
    EXPECT_EQ(sent_[0].command.value, 1u);
    EXPECT_EQ(sent_[1].command.Number(), 23);
    EXPECT_EQ(sent_[1].command.value, 3u);
    EXPECT_EQ(sent_[2].command.value, 5u);
    for (const SentCommand& s : sent_) EXPECT_TRUE(s.executed);  // the own camera: carried out at once
    console->Destroy();
    // Another participant's HTWY camera is not known here: its buttons stay enabled.
    CWatchControlDlg* remote = Make(42, "HTWY");
    EXPECT_TRUE(remote->Button(CWatchControlDlg::IDC_R)->IsEnabled());
    remote->Destroy();
}

}  // namespace
