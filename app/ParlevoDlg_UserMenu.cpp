// The main window's side of the user menus: the commands run over the core and the list pages
// (UserMenuOverCore); the note window, the boxes and the dialogs of other parts open here.
#include "ChangeMeetingInfoDlg.h"
#include "CoreMeetingForms.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "UserMenuOverCore.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"

namespace {

// The commands' windows over the main window.
class DlgUserMenuActions final : public UserMenuOverCore {
public:
    DlgUserMenuActions(CParlevoDlg& dlg, CMeetingCore& core, CListSelector& pages, uint32_t& picked)
        : UserMenuOverCore(core, pages, picked), dlg_(dlg) {}

    void OpenNoteTo(uint32_t user) override { dlg_.OpenNoteWindow(user); }
    // The first argument is not used; only the user goes on to the registered function.
    void OfferFile(uint32_t, uint32_t user) override { dlg_.RunExtension(kCmdSendFileMember, user); }
    void ShowBox(UserMenuBox box) override {
        const plat::ui::Hwnd owner = dlg_.Handle();
        // Without a default case, a value outside these three shows no box.
        switch (box) {
            case UserMenuBox::kUserNotOnline:
                LangMessageBox("UserNotOnline", plat::ui::MB_ICONWARNING, owner);
                break;
            case UserMenuBox::kInfoNotUpdate:
                LangMessageBox("InfoNotUpdate", plat::ui::MB_ICONINFORMATION, owner);
                break;
            case UserMenuBox::kInfoNotConnected:
                LangMessageBox("InfoNotConnected", plat::ui::MB_ICONINFORMATION, owner);
                break;
        }
    }
    // This and the commands below that call RunExtension have an effect only if a function is
    // registered under the command id.
    void OpenEmail(uint32_t user) override { dlg_.RunExtension(kCmdSendEmail, user); }
    void RemoteTune(uint32_t user) override { dlg_.RunExtension(kCmdTune, user); }
    void UserInfo(uint32_t user, const char* mode) override {
        dlg_.RunExtension(kCmdUserProperties, user, mode);
    }
    void ChangeMeeting(uint32_t meeting) override {
        MeetingInfo info;
        // No dialog opens for meeting 0 or for one the meeting list does not have.
        if (meeting == 0 || !core_.Meetings().GetMeetingInfo(meeting, info)) return;
        // Name and password are held in the meeting's own code page, while the dialog is given
        // UTF-8, so both are converted with that page.
        const int codePage = static_cast<int>(info.Plan().CodePage());
        // The port is declared before the dialog so that it is destroyed after it; the dialog
        // works through it while DoModal runs.
        CoreMeetingForms port(core_, {});
        CChangeMeetingInfoDlg dialog(port);
        dialog.SetMeeting(meeting, ToUtf8(info.Name(), codePage), ToUtf8(info.Password(), codePage),
                          info.Plan().Mode());
        dialog.DoModal(&dlg_);
    }

private:
    CParlevoDlg& dlg_;
};

}  // namespace

void CParlevoDlg::OnUserMenuCommand(int id, uint32_t userId) {
    CMeetingCore* core = app_.core.get();
    if (!core || !listSelector_) return;
    // The actions object lives for one command only. The picked user is passed as the dialog's own
    // member, so a pick can last from one command to the next.
    DlgUserMenuActions actions(*this, *core, *listSelector_, pickedUser_);
    // The login, meeting and mode values are taken as they stand when the command is run.
    actions.Run(id, userId, {loggedIn_, inMeeting_, app_.meetingMode});
}

void CParlevoDlg::RunExtension(int command, uint32_t user, const char* mode) {
    // A command without a registered function is ignored. A null mode is replaced by an empty
    // string, so the function does not receive a null pointer.
    const auto it = extensions_.find(command);
    if (it != extensions_.end()) it->second(user, mode ? mode : "");
}
