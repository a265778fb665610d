// The meeting dialogs run from the main window: the plan notice, the options, user information, the
// e-mail dialog, the file offer, and the user-menu commands other parts serve. The create dialog's
// requests (enter the new meeting, take the main place) wait here until the core takes them.
#include <wx/filedlg.h>

#include "CoreMeetingForms.h"
#include "FileTransferPlugin.h"
#include "MPlanDlg.h"
#include "MailPlugin.h"
#include "OptionCardDlg.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "ProgramSounds.h"
#include "UserInfoEx.h"
#include "UserMenuCommands.h"
#include "lists/PPUserList.h"
#include "lists/UserListCtrl.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"

namespace {

constexpr int kEnterNewMeeting = 1;

}  // namespace

bool CParlevoDlg::TakeEnterAfterCreate() {
    return enterAfterCreate_.exchange(0) == kEnterNewMeeting;
}

bool CParlevoDlg::TakeMainPlaceOnEntry() {
    return takeMainPlace_.exchange(false);
}

void CParlevoDlg::RegisterMeetingDialogs() {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    // "Join at once" enters the new meeting and takes the main place; otherwise the creation enters
    // nothing and the main-place request stays as it was.
    forms_ = std::make_unique<CoreMeetingForms>(*core, [this](int request) {
        enterAfterCreate_ = request;
        if (request == kEnterNewMeeting) takeMainPlace_ = true;
    });
    SetUserMenuExtension(kCmdUserProperties, [this](uint32_t user, const std::string& mode) {
        CMeetingCore* c = app_.core.get();
        if (!c) return;
        UserRecord record;
        UserPresence presence;
        c->Directory().GetUserRecord(user, record, presence);
        CUserInfoEx info(*forms_);
        info.SetUser(record, mode);
        info.DoModal(this);
    });
    SetUserMenuExtension(kCmdSendEmail, [this](uint32_t user, const std::string&) {
        CMeetingCore* c = app_.core.get();
        if (!c) return;
        const uint32_t own = c->MeetingState().GetOwnUserId();
        OpenMailDialog(app_.mail.get(), c->Directory().GetUserEmail(own), c->Directory().GetUserEmail(user));
    });
    SetUserMenuExtension(kCmdSendFileMember, [this](uint32_t user, const std::string&) {
        if (CMeetingCore* c = app_.core.get())
            OfferFileTo(app_.fileTransfer.get(), c->MeetingState().GetOwnUserId(), user);
    });
    SetUserMenuExtension(kCmdTune, [this](uint32_t user, const std::string&) {
        if (Plugins().remoteTune) Plugins().remoteTune(this, user);
    });
    SetUserMenuExtension(kCmdChangeSetting, [this](uint32_t meeting, const std::string&) {
        if (Plugins().changeMeeting) Plugins().changeMeeting(this, meeting);
    });
    SetUserMenuExtension(kCmdViewUser, [this](uint32_t, const std::string&) {
        if (!userPage_) return;
        const long row = userPage_->List().SelectedRow();
        if (row >= 0) userPage_->OpenUserVideo(userPage_->List().UserAt(row));
    });
}

void CParlevoDlg::RunPlanDialog() {
    if (!forms_) return;
    CMPlanDlg plan(*forms_);
    plan.DoModal(this);
}

void CParlevoDlg::RunOptionsDialog() {
    CMeetingCore* core = app_.core.get();
    if (!core) return;
    ClientConfig& config = app_.Config();
    const int width = config.cap_width, height = config.cap_height;
    CSeniorTab::Actions actions;
    actions.play = [](const std::string& path) { return PlayProgramSound(path); };
    actions.setTimeStamp = [core](bool on) {
        if (VideoCapturePort* video = core->VideoCapture()) video->SetTimeOverlay(on);
    };
    actions.chooseFile = [this] {
        wxFileDialog chooser(this, wxString(), wxString(), "*.wav", "wav file|*.wav|all file|*.*",
                             wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        return chooser.ShowModal() == wxID_OK ? chooser.GetPath().utf8_string() : std::string();
    };
    COptionCardDlg options(config, std::move(actions));
    options.DoModal(this);
    core->ApplySettings();
    // A new capture size takes a new capture.
    if (config.cap_width != width || config.cap_height != height)
        core->CreateVideoCapture(config.cap_width, config.cap_height);
}
