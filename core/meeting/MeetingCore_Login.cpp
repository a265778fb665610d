// The meeting core: the login channel's events, relayed user messages and the connection's state.
#include <cstring>
#include <string>

#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"

namespace {

// The message box key for a refused login's reason.
const char* RefusalKey(uint32_t reason) {
    // A reason without a case of its own, 2036 for instance, gets the default key, so the caller
    // has a key to show for whatever number arrives.
    switch (reason) {
        case 2032:
            return MessageBoxKey("LoginFailProErr");
        case 2033:
            return MessageBoxKey("LoginFailVerLow");
        case 2034:
            return MessageBoxKey("LoginFailIDErr");
        case 2035:
            return MessageBoxKey("LoginFailOnline");
        case 2037:
            return MessageBoxKey("LoginFailPWDErr");
        case 2038:
            return MessageBoxKey("LoginFailAutoID");
        case 2044:
            return MessageBoxKey("LoginFailMaxOnline");
        default:
            return MessageBoxKey("LgoinFailDefault");
    }
}

}  // namespace

// Zero stands for no user and no meeting. The loggedIn flag is not touched here, so the handlers
// that end a login clear it themselves.
void CMeetingCore::ClearIds() {
    state_.ownUserId = 0;
    state_.meetingId = 0;
}

void CMeetingCore::OnUserMessage(uint32_t sender, const uint8_t* data, uint32_t length) {
    // A first byte of zero marks a file transfer packet, which ends here even when no file
    // transfer port is set. An empty message fails this test and goes on as an empty note.
    if (length > 0 && data && data[0] == 0) {
        if (parts_.fileTransfer) parts_.fileTransfer->OnPacket(data, length, sender);
        return;
    }
    // The extra byte keeps the posted text zero-terminated: a 5-byte message travels as 6 bytes.
    std::string note(length + 1, '\0');
    if (length > 0 && data) std::memcpy(note.data(), data, length);
    plat::ui::PostMessage(parts_.mainWindow, WM_NOTERECEIVED, sender,
                          plat::ui::CopyPayload(note.data(), note.size()));
}

void CMeetingCore::OnReconnectingUI(int attempt) {
    if (attempt == 0) {
        AppendInfoText("Resumed!");
    } else {
        AppendInfoText("Lost!Connect Again,Time " + std::to_string(attempt) + " ...");
    }
}

void CMeetingCore::OnDisconnected() {
    // Both ids are read first because OnLeaveMeeting and ClearIds set them to zero.
    const uint32_t own = state_.GetOwnUserId();
    const uint32_t meeting = state_.GetMeetingId();
    // The lost connection is handled as a confirmed leave of the own user, so the chair right, the
    // main place and a pending entry are reset as well.
    if (meeting != 0) OnLeaveMeeting(own, meeting, true);
    state_.loggedIn = false;
    ClearIds();
    if (running_) {
        SendFromUi(parts_.mainWindow, WM_LOGGEDOUT, 0);
        state_.CloseAllWindows();
    }
}

void CMeetingCore::OnLoggedOut() {
    const uint32_t meeting = state_.GetMeetingId();
    if (meeting != 0) LeaveMeeting(meeting, state_.GetOwnUserId());
    state_.loggedIn = false;
    ClearIds();
    // A logout is no lost connection, so the retry count goes to zero; OnDisconnected leaves it as
    // it is.
    SetRetryCount(0);
    if (running_) {
        SendFromUi(parts_.mainWindow, WM_LOGGEDOUT, 0);
        state_.CloseAllWindows();
    }
}

void CMeetingCore::OnLoginResultUI(bool ok, uint32_t reason) {
    const plat::ui::Hwnd main = parts_.mainWindow, login = parts_.loginDialog;
    if (ok) {
        // Reconnection is armed before anyone can see the login as done: a connection lost from then on
        // is retried, never taken for a failed login.
        SetRetryCount(retryCount_.load());
        state_.loggedIn = true;
        state_.ownUserId = OwnUserId();
        state_.meetingId = 0;
        // The configuration is written on the UI thread only.
        RunOnUi([this, main, login, user = OwnUserId()] {
            // The id is stored before the messages go out, so a window handling WM_LOGINRESULT
            // already finds it in the configuration. SendMessage returns after the handler has
            // run, so the main window is done before the login dialog is told.
            config_.userid = user;
            plat::ui::SendMessage(main, WM_LOGINRESULT, 1, 0);
            plat::ui::SendMessage(login, WM_LOGINRESULT, 1, 0);
        });
        AppendInfoText(GetLangFormat("OnLine"));
        Send1082(OwnUserId());
        return;
    }
    // A refused login ends the program, through its controlled exit on the UI thread.
    ClearIds();
    // A copy is captured instead of the core itself, so the later call needs no access to its
    // members.
    auto exitProgram = parts_.exitProgram;
    ShowBoxThen(RefusalKey(reason), [login, exitProgram] {
        // The dialog hears of the refusal before the exit, which may not return.
        plat::ui::SendMessage(login, WM_LOGINRESULT, 0, 0);
        if (exitProgram) exitProgram(-1);
    });
}

// Unlike a refusal, a timeout leaves the program running: the login dialog just gets a zero
// result.
void CMeetingCore::OnLoginTimeout() {
    ClearIds();
    const plat::ui::Hwnd login = parts_.loginDialog;
    ShowBoxThen("ErrLoginTimeOut", [login] { plat::ui::SendMessage(login, WM_LOGINRESULT, 0, 0); });
}

void CMeetingCore::OnConnectFailed() {
    ClearIds();
    LoginInputPort* dialog = parts_.login;
    // No WM_LOGINRESULT is sent here; the input is enabled again so that the user can make another
    // attempt.
    ShowBoxThen("ErrLoginFailed", [dialog] {
        if (dialog) dialog->EnableInput(true);
    });
}

void CMeetingCore::OnScreenViewRequestUI(uint32_t user) {
    Post(parts_.mainWindow, WM_SCREENVIEWREQUEST, user);
}

void CMeetingCore::OnScreenViewRefusedUI(uint32_t user) {
    Post(parts_.mainWindow, WM_SCREENVIEWREFUSED, user);
}

void CMeetingCore::OnScreenViewStartUI(uint32_t sharer, uint32_t viewer) {
    Post(parts_.mainWindow, WM_SCREENVIEWSTART, sharer, static_cast<plat::ui::LPARAM>(viewer));
}
