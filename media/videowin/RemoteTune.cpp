/*
 * Lets the user choose a picture size, quality and frame rate for another participant's video and
 * sends them to that participant as a private message through the meeting core. The dialog knows
 * only a sender callback; RunRemoteTune supplies one that serialises the request and adds the
 * meeting's ids. The target must be set before the dialog runs, because accepting checks it.
 */
#include "videowin/RemoteTune.h"

#include <wx/combobox.h>

#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "videowin/VideoLayoutRules.h"

namespace {

using plat::ui::ControlKind;

constexpr char kSection[] = "RemoteVideoQuility";

plat::ui::DialogTemplate TuneTemplate() {
    return {
        "Remote video",
        200,
        104,
        {
            {ControlKind::Label, 2021, "Resolution", 8, 10, 60, 10},
            {ControlKind::ComboBox, CRemoteTune::IDC_SIZE, "", 72, 8, 120, 60, plat::ui::kReadOnly},
            {ControlKind::Label, 2018, "Quality", 8, 32, 60, 10},
            {ControlKind::Custom, CVideoTuneDialog::IDC_QUALITY, "", 70, 28, 96, 16},
            {ControlKind::Edit, CVideoTuneDialog::IDC_QUALITY_FIELD, "", 170, 30, 22, 12,
             plat::ui::kReadOnly},
            {ControlKind::Label, 2019, "Frame rate", 8, 56, 60, 10},
            {ControlKind::Custom, CVideoTuneDialog::IDC_RATE, "", 70, 52, 96, 16},
            {ControlKind::Edit, CVideoTuneDialog::IDC_RATE_FIELD, "", 170, 54, 22, 12, plat::ui::kReadOnly},
            {ControlKind::DefaultButton, plat::ui::IDOK, "OK", 84, 82, 50, 14},
            {ControlKind::Button, plat::ui::IDCANCEL, "Cancel", 142, 82, 50, 14},
        }};
}

}  // namespace

CRemoteTune::CRemoteTune(wxWindow* parent, Sender send)
    : CVideoTuneDialog(parent, TuneTemplate()), send_(std::move(send)) {
    if (auto* sizes = dynamic_cast<wxComboBox*>(FindWindow(IDC_SIZE))) {
        // Each entry is inserted at position 0, which reverses the order: the list reads 160x120,
        // 320x240, 640x480.
        for (const char* s : {"640x480", "320x240", "160x120"}) sizes->Insert(s, 0);
        // Selecting from code raises no combo box event, so SizeChosen does not run here; width
        // and height keep their initial values until the user picks an entry.
        sizes->SetStringSelection("160x120");
        sizes->Bind(wxEVT_COMBOBOX, [this, sizes](wxCommandEvent&) { SizeChosen(sizes->GetValue()); });
    }
    SetValues(10, 6);
    SetText(0, LangKey{kSection, "Title"});
    SetText(2021, LangKey{kSection, "Resolution"});
    SetText(2019, LangKey{kSection, "DynamicEffect"});
    SetText(2018, LangKey{kSection, "VideoQuility"});
    SetText(plat::ui::IDOK, LangKey{kSection, "OK"});
    SetText(plat::ui::IDCANCEL, LangKey{kSection, "Cancel"});
    OnCommand(plat::ui::IDOK, [this] { Accept(); });
}

void CRemoteTune::SizeChosen(const wxString& text) {
    const auto size = videowin::ParseSizeText(text.utf8_str());
    // Text that does not parse as a size leaves the previous width and height in place.
    if (!size) return;
    width = size->first;
    height = size->second;
}

void CRemoteTune::Accept() {
    // A request goes out only for a target that is a user id, with a frame rate inside the limits
    // and a sender present. Otherwise nothing is sent, and the dialog still closes with OK.
    if (target >= kFirstUserId && frameRate_ >= kMinRate && frameRate_ <= kMaxRate && send_) {
        // The request takes height before width. All four fields are cast to the same type, so a
        // swapped pair would compile unnoticed; 320x240 is passed as 240, 320.
        send_(target, RemoteTuneRequest{static_cast<uint32_t>(height), static_cast<uint32_t>(width),
                                        static_cast<uint32_t>(frameRate_), static_cast<uint32_t>(quality_)});
    }
    EndDialog(plat::ui::IDOK);
}

void RunRemoteTune(wxWindow* parent, CMeetingCore& core, uint32_t user) {
    // Ids below the first user id are turned away before a dialog is built.
    if (user < CRemoteTune::kFirstUserId) return;
    // The callback holds the core by reference, which suffices because the dialog is a local
    // object that ends with this function.
    CRemoteTune dialog(parent, [&core](uint32_t target, const RemoteTuneRequest& request) {
        const auto bytes = request.ToBytes();
        core.SendPrivateData(RemoteTuneRequest::kPrivateCode, core.MeetingState().GetOwnUserId(),
                             core.MeetingState().GetMeetingId(), target, RemoteTuneRequest::kSize,
                             bytes.data());
    });
    dialog.target = user;
    dialog.DoModal();
}
