/*
 * Keeps the camera's line settings in step between the dialog, the configuration, the camera
 * object and the core's executor. Creating the window fills the controls from the stored values
 * and then applies them once, so the camera is set up without the user opening the dialog. Later
 * changes take the same path through Apply. The camera pointer may be null, and then only the
 * configuration and the executor's protocol name are updated. The executor shares that pointer,
 * which fixes the order in which things are shut down.
 */
#include "camera_ui/ControlSetting.h"

#include <wx/combobox.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

#include "base/LangText.h"
#include "meeting/ClientConfig.h"
#include "sys/SerialPort.h"

namespace {

using plat::ui::ControlKind;

// Must stay at one digit: Apply reads the number from the single character after "COM".
constexpr int kComPorts = 9;
constexpr int kMaxAddress = 63;

// The spin entry is only a placeholder that marks a position; CreateWindow puts the real control
// there. The numbered labels are found again by these ids in SetLang.
plat::ui::DialogTemplate SettingTemplate() {
    return {
        "Camera control",
        200,
        124,
        {
            {ControlKind::Label, 2118, "Protocol", 8, 10, 64, 10},
            {ControlKind::ComboBox, CControlSetting::IDC_PROTOCOL, "", 76, 8, 116, 80, plat::ui::kReadOnly},
            {ControlKind::Label, 2120, "Serial port", 8, 28, 64, 10},
            {ControlKind::ComboBox, CControlSetting::IDC_PORT, "", 76, 26, 116, 80, plat::ui::kReadOnly},
            {ControlKind::Label, 2119, "Baud rate", 8, 46, 64, 10},
            {ControlKind::ComboBox, CControlSetting::IDC_BAUD, "", 76, 44, 116, 80, plat::ui::kReadOnly},
            {ControlKind::Label, 2102, "Address", 8, 64, 64, 10},
            {ControlKind::Edit, CControlSetting::IDC_ADDR, "", 76, 62, 40, 12},
            {ControlKind::Custom, CControlSetting::IDC_ADDR_SPIN, "", 116, 62, 10, 12},
            {ControlKind::Label, 2121, "(0 - 63)", 132, 64, 60, 10},
            {ControlKind::Button, CControlSetting::IDC_TEST, "Test", 8, 102, 50, 14},
            {ControlKind::DefaultButton, CControlSetting::IDC_APPLY, "Apply", 86, 102, 50, 14},
            {ControlKind::Button, CControlSetting::IDC_CANCEL, "Cancel", 142, 102, 50, 14},
        }};
}

wxString Wx(const std::string& s) {
    return wxString::FromUTF8(s);
}

}  // namespace

CControlSetting::CControlSetting(ClientConfig& config, ISerialPort* camera, Links links)
    : config_(config), camera_(camera), links_(std::move(links)) {}

CControlSetting::~CControlSetting() {
    // Comes before the window goes, since the executor's links call back into this object to ask
    // whether the window exists.
    ReleaseCamera();
    if (dialog_) dialog_->Destroy();
}

CameraCommandExecutor::Links CControlSetting::CoreLinks() {
    CameraCommandExecutor::Links links;
    links.camera = camera_;
    links.settingsWindowExists = [this] { return dialog_ != nullptr; };
    // A copy taken at this moment; later changes reach the executor through SetProtocolName in
    // Apply. The lambda above holds this object, so it has to outlive the use of the links.
    links.protocolName = config_.decoder_protocol;
    return links;
}

void CControlSetting::ReleaseCamera() {
    // Makes a second call harmless, as when the destructor follows an explicit release.
    if (!camera_) return;
    // The executor works on the same camera object, so it is stopped before that object is
    // released.
    if (links_.executor)
        if (CameraCommandExecutor* executor = links_.executor()) executor->Stop();
    ISerialPort* camera = camera_;
    camera_ = nullptr;
    camera->Release();
}

// Null before the window is made, or when the id belongs to another kind of control.
wxComboBox* CControlSetting::Combo(int id) const {
    return dialog_ ? dynamic_cast<wxComboBox*>(dialog_->FindWindow(id)) : nullptr;
}

void CControlSetting::CreateWindow(wxWindow* mainWindow) {
    if (dialog_) return;
    dialog_ = new plat::ui::TemplateDialog(mainWindow, SettingTemplate());
    wxWindow* place = dialog_->FindWindow(IDC_ADDR_SPIN);
    const wxRect r = place->GetRect();
    // The placeholder gives up its id before the spin button takes it, so that a later FindWindow
    // finds the spin button and not the hidden placeholder.
    place->SetId(wxID_ANY);
    place->Hide();
    auto* spin = new wxSpinButton(dialog_, IDC_ADDR_SPIN, r.GetPosition(), wxDefaultSize, wxSP_HORIZONTAL);
    spin->SetSize(wxRect(r.GetPosition(), spin->GetBestSize()));
    // The range text follows the up-down control at the size the toolkit gives it.
    if (wxWindow* range = dialog_->FindWindow(2121))
        range->Move(spin->GetRect().GetRight() + 8, range->GetPosition().y);
    spin->SetRange(0, kMaxAddress);
    spin->Bind(wxEVT_SPIN, [this, spin](wxSpinEvent&) {
        // ChangeValue sets the text without sending a text event.
        if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(IDC_ADDR)))
            edit->ChangeValue(wxString::Format("%d", spin->GetValue()));
    });
    Combo(IDC_PROTOCOL)->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ProtocolChanged(); });
    dialog_->OnCommand(IDC_APPLY, [this] { Apply(); });
    dialog_->OnCommand(IDC_CANCEL, [this] { dialog_->Hide(); });
    dialog_->OnCommand(IDC_TEST, [this] {
        if (links_.runOwnConsole) links_.runOwnConsole(config_.decoder_protocol);
    });
    // Closing only hides, as Cancel does, so the dialog pointer stays valid for Show and for the
    // executor's check.
    dialog_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { dialog_->Hide(); });
    SetLang();
    // Fill comes before Apply because Apply reads its values back from the controls; on empty
    // lists it would store an empty port.
    Fill();
    Apply();
}

void CControlSetting::SetLang() {
    if (!dialog_) return;
    static constexpr char kSection[] = "DecoderSetting";
    // A missing translation leaves the template's English text in place, here and for the labels
    // below.
    if (!GetLangText(kSection, "DecoderSetting").empty())
        dialog_->SetTitle(Wx(GetLangText(kSection, "DecoderSetting")));
    const std::pair<int, LangKey> texts[] = {
        {2118, LangKey{kSection, "ProtocolSetting"}}, {2120, LangKey{kSection, "SerialSetting"}},
        {2119, LangKey{kSection, "PautRateSetting"}}, {2102, LangKey{kSection, "AddrSetting"}},
        {2121, LangKey{kSection, "AddrRange"}},       {IDC_APPLY, LangKey{kSection, "Apply"}},
        {IDC_CANCEL, LangKey{kSection, "Cancel"}},    {IDC_TEST, LangKey{kSection, "Test"}}};
    for (const auto& [id, key] : texts)
        if (wxWindow* w = dialog_->FindWindow(id); w && !GetLangText(key).empty())
            w->SetLabel(Wx(GetLangText(key)));
}

void CControlSetting::Show() {
    if (!dialog_) return;
    dialog_->Show();
    dialog_->Raise();
}

// Runs once for each window: it appends to the lists without clearing them, so a second run would
// show the entries twice.
void CControlSetting::Fill() {
    // 1. The library's protocols, at most 16.
    protocols_.clear();
    if (camera_) {
        auto names = std::make_unique<char[][ISerialPort::kNameSize]>(ISerialPort::kMaxProtocols);
        // Passed in as the room in the array and read back as the number of names. It is clamped
        // afterwards so that the loop stays inside the array.
        int count = ISerialPort::kMaxProtocols;
        if (camera_->ListProtocols(names.get(), &count)) {
            count = std::clamp(count, 0, ISerialPort::kMaxProtocols);
            for (int i = 0; i < count; ++i) {
                // Ends a name that fills its whole buffer, which would otherwise be read past its
                // end.
                names[i][ISerialPort::kNameSize - 1] = 0;
                protocols_.emplace_back(names[i]);
            }
        }
    }
    wxComboBox* protocol = Combo(IDC_PROTOCOL);
    for (const std::string& p : protocols_) protocol->Append(Wx(p));
    // A stored name that is not in the list selects nothing; Apply then sees an empty protocol and
    // keeps the stored one.
    protocol->SetStringSelection(Wx(config_.decoder_protocol));
    // 2. COM1 to COM9, then the USB serial adapters present, each bound to a port number of its own.
    wxComboBox* port = Combo(IDC_PORT);
    for (int i = 1; i <= kComPorts; ++i) port->Append(wxString::Format("COM%d", i));
    devices_ = plat::ListSerialDevices(links_.devFolder);
    // Without this entry nothing would be selected for an absent adapter, and the Apply at
    // start-up would overwrite the stored path with an empty one. A path is told from a COM name
    // by its leading slash.
    if (!config_.decoder_com.empty() && config_.decoder_com[0] == '/' &&
        std::find(devices_.begin(), devices_.end(), config_.decoder_com) == devices_.end())
        devices_.push_back(config_.decoder_com);  // a stored adapter that is unplugged now
    for (const std::string& d : devices_) port->Append(Wx(d));
    port->SetStringSelection(Wx(config_.decoder_com));
    // 3. 1200 to 19200.
    wxComboBox* baud = Combo(IDC_BAUD);
    // Doubling gives five entries: 1200, 2400, 4800, 9600 and 19200.
    for (int rate = 1200; rate <= 19200; rate *= 2) baud->Append(wxString::Format("%d", rate));
    baud->SetStringSelection(Wx(config_.decoder_paudrate));
    // 4. The address.
    const int address = std::clamp(std::atoi(config_.decoder_addr.c_str()), 0, kMaxAddress);
    if (auto* spin = dynamic_cast<wxSpinButton*>(dialog_->FindWindow(IDC_ADDR_SPIN))) spin->SetValue(address);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(IDC_ADDR)))
        edit->ChangeValue(Wx(config_.decoder_addr));
}

// Selects the protocol on the camera at once in order to ask for its baud rate, which is then
// preselected. The configuration does not change until Apply.
void CControlSetting::ProtocolChanged() {
    if (!camera_) return;
    camera_->SelectProtocol(Combo(IDC_PROTOCOL)->GetValue().utf8_string().c_str());
    int rate = 0;
    if (camera_->GetBaudRate(&rate)) Combo(IDC_BAUD)->SetStringSelection(wxString::Format("%d", rate));
}

void CControlSetting::Apply() {
    if (!dialog_) return;
    const std::string protocol = Combo(IDC_PROTOCOL)->GetValue().utf8_string();
    // Empty means nothing is selected; the stored protocol is then left alone.
    if (!protocol.empty()) {
        if (camera_) camera_->SelectProtocol(protocol.c_str());
        config_.decoder_protocol = protocol;
        // The executor keeps its own copy of the name, so it is told of each change once the core
        // exists.
        if (links_.executor)
            if (CameraCommandExecutor* executor = links_.executor()) executor->SetProtocolName(protocol);
    }
    const std::string port = Combo(IDC_PORT)->GetValue().utf8_string();
    if (camera_) {
        // With this protocol the camera is addressed by the configured capture device number; the
        // serial port chosen is still stored but not used here.
        if (protocol == kUsbProtocol) {
            camera_->SetComPort(config_.cap_device);
        } else if (!port.empty() && port[0] == '/') {
            const auto it = std::find(devices_.begin(), devices_.end(), port);
            // The position in the device list decides the number: the second device has index 1
            // and becomes port 101. The list is not changed after Fill, so the numbers hold while
            // the window lives. The number is bound to the path before the camera is told to use
            // it.
            const int number = kFirstDevicePort + static_cast<int>(it - devices_.begin());
            plat::BindComPort(static_cast<unsigned>(number), port);
            camera_->SetComPort(number);
        } else if (port.size() > 3) {
            // "COM3" gives '3' - '0' = 3; the length test guarantees that the fourth character
            // exists.
            camera_->SetComPort(port[3] - '0');
        }
    }
    config_.decoder_com = port;
    const std::string baud = Combo(IDC_BAUD)->GetValue().utf8_string();
    if (!baud.empty()) {
        if (camera_) camera_->SetBaudRate(std::atoi(baud.c_str()));
        config_.decoder_paudrate = baud;
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(IDC_ADDR))) {
        const std::string address = edit->GetValue().utf8_string();
        if (camera_) camera_->SetAddress(std::atoi(address.c_str()));
        config_.decoder_addr = address;
    }
    config_.Save();
    dialog_->Hide();
}
