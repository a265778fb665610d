/*
 * Forwards what the record player reads to the meeting core, the participants' windows and the
 * replay dialog. Core calls run directly on the caller's thread, while window opening, closing and
 * progress are posted as messages. Window lookups take the meeting state's window lock.
 */
#include "CoreReplayHost.h"

#include "meeting/MeetingCore.h"
#include "protocol/CoreMessages.h"

void CoreReplayHost::BeginReplay() {
    core_.BeginReplay();
}

void CoreReplayHost::EndReplay() {
    core_.EndReplay();
}

void CoreReplayHost::NotifyRecordStopped() {
    core_.NotifyRecordStopped();
}

void CoreReplayHost::PlayRecord(uint32_t type, const uint8_t* data, size_t length, uint32_t subType) {
    core_.PlayRecord(type, data, length, subType);
}

bool CoreReplayHost::PlayUserVideo(uint32_t user, const uint8_t* data, size_t length) {
    if (length > UINT32_MAX) return false;
    CMeetingState& state = core_.MeetingState();
    // Held from the lookup until the packet is delivered, so the window found stays covered by the
    // lock while in use.
    plat::LockGuard hold(state.WindowLock());
    ParticipantVideoPort* window = state.FindUserWindow(user);
    if (!window) return false;
    window->OnVideoPacket(data, static_cast<uint32_t>(length));
    return true;
}

void CoreReplayHost::CloseUserWindow(uint32_t user) {
    CMeetingState& state = core_.MeetingState();
    plat::LockGuard hold(state.WindowLock());
    if (ParticipantVideoPort* window = state.FindUserWindow(user))
        plat::ui::PostMessage(window->GetHwnd(), plat::ui::WM_CLOSE, 0, 0);
}

void CoreReplayHost::OpenUserWindow(uint32_t user) {
    plat::ui::PostMessage(targets_.userPage, WM_OPENUSERVIDEO, user, 0);
}

void CoreReplayHost::ApplyUserEvent(uint32_t code, const uint8_t* record, size_t length) {
    core_.Members().ApplyUserEvent(code, UserRecord::Read(record, length));
}

// RecordPlayer calls this with its own lock held; posting returns without waiting for the dialog.
void CoreReplayHost::PostProgress(int percent) {
    plat::ui::PostMessage(targets_.replayDialog, WM_REPLAYPROGRESS, static_cast<plat::ui::WPARAM>(percent),
                          0);
}

void CoreReplayHost::ReplayFailed() {
    // The callback is optional and runs on the thread that found the damage.
    if (targets_.failed) targets_.failed();
}
