/*
 * Maps user ids to video windows under one recursive lock. Adding or removing a single window
 * posts a relayout and then, when a recorder is set, writes a window event. Both happen before the
 * lock is released, so the recorder gets these events in the order the map changed.
 */
#include "meeting/MeetingState.h"

#include "meeting/MeetingRecorder.h"
#include "protocol/CoreMessages.h"

CMeetingState::CMeetingState(UnixSecondsSource now) : now_(now ? std::move(now) : UnixSecondsNow) {}

void CMeetingState::PostRelayout() {
    plat::ui::PostMessage(mainWindow_, WM_RELAYOUT, 0, 0);
}

int CMeetingState::AddUserWindow(uint32_t user, ParticipantVideoPort* window) {
    if (!window) return -1;
    plat::LockGuard guard(lock_);
    // emplace keeps an existing entry, so a second window for the same user is refused with no
    // relayout and no event.
    if (!windows_.emplace(user, window).second) return -1;
    PostRelayout();
    if (recorder_) recorder_->WriteEvent(kEventWindowOpened, user);
    return 0;
}

int CMeetingState::RemoveUserWindow(uint32_t user) {
    plat::LockGuard guard(lock_);
    windows_.erase(user);
    PostRelayout();
    if (recorder_) recorder_->WriteEvent(kEventWindowClosed, user);
    return 0;
}

ParticipantVideoPort* CMeetingState::FindUserWindow(uint32_t user) {
    plat::LockGuard guard(lock_);
    auto it = windows_.find(user);
    return it == windows_.end() ? nullptr : it->second;
}

int CMeetingState::GetWindowCount() {
    plat::LockGuard guard(lock_);
    return static_cast<int>(windows_.size());
}

int CMeetingState::CountActiveWindows() {
    plat::LockGuard guard(lock_);
    const int64_t now = now_();
    int active = 0;
    for (const auto& [user, window] : windows_) {
        // With the clock at 1000, a last frame at 911 is 89 seconds old and counts, one at 910
        // does not. The signed subtraction makes a frame time ahead of the clock a negative age,
        // which counts as active.
        if (now - static_cast<int64_t>(window->GetLastFrameTime()) < kActiveFrameAgeSeconds) ++active;
    }
    return active;
}

int CMeetingState::GetUserIds(std::vector<uint32_t>& out) {
    plat::LockGuard guard(lock_);
    for (const auto& entry : windows_) out.push_back(entry.first);
    return 0;
}

int CMeetingState::CloseAllWindows() {
    plat::LockGuard guard(lock_);
    for (const auto& [user, window] : windows_)
        plat::ui::PostMessage(window->GetHwnd(), plat::ui::WM_CLOSE, 0, 0);
    // Unlike RemoveUserWindow, this records no event and posts no relayout.
    windows_.clear();
    return 0;
}

void CMeetingState::ForEachWindow(const std::function<void(uint32_t, ParticipantVideoPort*)>& fn) {
    plat::LockGuard guard(lock_);
    for (const auto& [user, window] : windows_) fn(user, window);
}
