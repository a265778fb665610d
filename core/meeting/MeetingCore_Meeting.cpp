// The meeting core: entering and leaving meetings, the main place, the floor list, media orders, private
// data and chair rights.
#include <string>
#include <vector>

#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"
#include "sys/CodePage.h"

// False means the directory gave no record; callers then show the user's number in place of the
// name.
bool CMeetingCore::LookUpUser(uint32_t user, UserRecord& out) {
    return directory_.GetUserRecord(user, out);
}

// The name is converted with the code page carried in the record, since users on differently set
// systems can be in one meeting.
std::wstring CMeetingCore::UserNameW(const UserRecord& record) {
    return ToWideString(record.Name(), static_cast<int>(record.CodePage()));
}

namespace {

// Text that is not valid UTF-8 turns into an empty string, so the rest of the line is still shown.
std::wstring Wide(std::string_view utf8) {
    return plat::Utf8ToWide(utf8).value_or(std::wstring());
}

// An unknown user yields a record of zeros, so the recorded event has the same length whether or
// not the user is known.
UserRecordBytes RecordBytes(const UserRecord* record) {
    UserRecordBytes bytes{};
    if (record) std::copy_n(record->data(), bytes.size(), bytes.begin());
    return bytes;
}

}  // namespace

// For another user the arrival is noted, recorded and posted. For the own user the meeting's state
// is set first, then the main place may be taken, the UDP hellos are sent, and the entry is shown
// last.
void CMeetingCore::OnEnterMeeting(uint32_t user, uint32_t meeting, bool ok) {
    const uint32_t own = state_.GetOwnUserId();
    if (user != own) {
        if (!ok) return;
        UserRecord record;
        const bool known = LookUpUser(user, record);
        if (known) {
            AppendInfoTextW(UserNameW(record) + Wide(FollowingName(GetLangFormat("EnterMeeting"))));
        } else {
            AppendInfoText(std::to_string(user) + FollowingName(GetLangFormat("UserEnterMeeting")));
        }
        // The event is recorded for unknown users too; the user id passed beside the bytes still
        // tells who entered.
        const UserRecordBytes bytes = RecordBytes(known ? &record : nullptr);
        recorder_.WriteEventData(kEventUserEntered, user, bytes.data(), bytes.size());
        Post(parts_.mainWindow, WM_USERENTERED, user);
        return;
    }
    if (!ok) {
        ShowBoxThen("ErrEnterMeetingFailed");
        return;
    }
    MeetingInfo info;
    const bool listed = meetings_.GetMeetingInfo(meeting, info);
    // Zero stands for nobody in these ids, and a meeting missing from the list gets it for each of
    // them.
    const uint32_t chairman = listed ? info.Chairman() : 0;
    const uint32_t mainPlace = listed ? info.MainPlace() : 0;
    const MeetingPlan plan = listed ? info.Plan() : MeetingPlan::New();
    const uint32_t secretary = listed ? plan.Secretary() : 0;
    // A meeting missing from the list has the new plan's mode, never the last meeting's.
    MeetingMode = static_cast<int32_t>(plan.Mode());
    MainUserId = mainPlace;
    if (mainVideo_)
        CallView(&CMeetingCore::mainVideo_, [mainPlace](ParticipantVideoPort& mainVideo) {
            // The old picture is cleared before the window is switched to the new holder. The id
            // is captured by value, so a later change of MainUserId does not alter this call.
            mainVideo.Blank();
            mainVideo.ShowUser(mainPlace);
        });
    // This compares with the chairman as listed, before the fallback below. With no chairman
    // listed, chairmanId_ becomes the own user, yet the chair right is set only if the own user is
    // the secretary.
    state_.SetChair(own == chairman || own == secretary);
    // The title is changed only for a plan in the system's code page; otherwise the window keeps
    // the title it has.
    if (listed && static_cast<int>(plan.CodePage()) == CodePageInfo::Instance().SystemCodePage() &&
        parts_.mainDialog) {
        std::string name = ToUtf8(info.Name(), static_cast<int>(plan.CodePage()));
        CallView(&MeetingCoreParts::mainDialog, [name](MainWindowPort& dialog) { dialog.SetTitle(name); });
    }
    chairmanId_ = chairman != 0 ? chairman : own;
    secretaryId_ = secretary;
    state_.meetingId = meeting;
    // OnPrivateData and OnMediaControl compare against this id, so messages for the new meeting
    // are accepted from here on.
    CurrentMeetingId = meeting;

    // The main place on entry.
    const bool takeRequested = parts_.mainDialog && parts_.mainDialog->TakeMainPlaceOnEntry();
    // Only the chairman takes the place. With own 7, chairman 7 and an empty place, a request with
    // autoFixSource_ set is enough; if user 9 holds the place, only the auto-open mode takes it.
    const bool take = own == chairmanId_ && (MeetingMode == kMeetingModeAutoOpen ||
                                             (mainPlace == 0 && autoFixSource_ && takeRequested));
    if (take) {
        Send1046(meeting, own, kMainPlaceKind);
        SetMainVideo(meeting, own, own, 1);
    }
    // The presentation client handles the event on the UI thread; the parser does not wait for it.
    if (presentation_.load()) {
        // The pointer is used as a flag, 1 for taken and null for not taken, and points to no
        // object.
        void* announce = take ? reinterpret_cast<void*>(uintptr_t{1}) : nullptr;
        RunOnUi([this, announce] {
            // The pointer is loaded again because it may have changed between queuing and running.
            if (ICPresentationEvents* events = presentation_.load()) events->OnEvent(1, 3, announce);
        });
    }

    // The server learns the client's UDP address from these.
    for (int i = 0; i < kUdpHelloCount; ++i) {
        // The pause comes only between hellos, so three hellos would have two pauses. The calling
        // thread is held up meanwhile.
        if (i > 0 && parts_.pause) parts_.pause(kUdpHelloSpacingMs);
        SendUdpHello(own);
    }
    // An entry made before the main window is ready is shown once it is.
    if (running_) {
        CompleteEntry();
    } else {
        entryPending_ = true;
        // running_ may turn true between the test above and the store, so it is tested again. The
        // exchange gives true to one taker only, which keeps the entry from being shown twice.
        if (running_ && entryPending_.exchange(false)) CompleteEntry();
    }
}

void CMeetingCore::CompleteEntry() {
    Post(parts_.mainWindow, WM_MEETINGENTERED, 0);
    AppendInfoText(GetLangFormat("EnterMeetingSuc"));
}

void CMeetingCore::OnLeaveMeeting(uint32_t user, uint32_t meeting, bool ok) {
    // A refused leave changes nothing: the user is still in the meeting.
    if (!ok) return;
    const uint32_t own = state_.GetOwnUserId();
    if (user == own) {
        state_.meetingId = 0;
        CurrentMeetingId = 0;
        // An entry still waiting for the main window is dropped, or it would be shown after the
        // user has left.
        entryPending_ = false;
        // The windows close on the UI thread; the map is emptied at once.
        state_.CloseAllWindows();
        state_.SetChair(false);
        if (running_) SendFromUi(parts_.mainWindow, WM_MEETINGLEFT, 0);
        MainUserId = 0;
        return;
    }
    (void)meeting;
    // A main-place holder who leaves vacates the place here at once, without waiting for
    // OnSetMainPlace.
    if (MainUserId == user) MainUserId = 0;
    UserRecord record;
    const bool known = LookUpUser(user, record);
    if (known) {
        AppendInfoTextW(UserNameW(record) + Wide(FollowingName(GetLangText("others", "LeaveMeeting"))));
    } else {
        AppendInfoText(std::to_string(user) + FollowingName(GetLangFormat("UserLeaveMeeting")));
    }
    const UserRecordBytes bytes = RecordBytes(known ? &record : nullptr);
    recorder_.WriteEventData(kEventUserLeft, user, bytes.data(), bytes.size());
    // The lock is held while the found window is in use, so that it stays valid. WM_CLOSE is
    // posted, not sent, so the closing does not run inside this call with the lock held.
    plat::LockGuard hold(state_.WindowLock());
    if (ParticipantVideoPort* window = state_.FindUserWindow(user))
        plat::ui::PostMessage(window->GetHwnd(), plat::ui::WM_CLOSE, 0, 0);
}

void CMeetingCore::OnCreateMeeting(uint32_t creator, uint32_t meetingOrZero) {
    const uint32_t own = state_.GetOwnUserId();
    if (creator != own) return;
    // A meeting id of zero reports that the creation failed.
    if (meetingOrZero != 0) {
        // The dialog is asked only after a successful creation of the own user, so a failed one
        // leaves its answer untouched.
        if (parts_.mainDialog && parts_.mainDialog->TakeEnterAfterCreate())
            EnterMeeting(meetingOrZero, own, "");
    } else if (running_) {
        ShowBoxThen("ErrCreateMeetingFailed");
    }
}

void CMeetingCore::OnSetMainPlace(uint32_t user) {
    Post(parts_.mainWindow, WM_MAINSPEAKER, user);
    MainUserId = user;
    if (mainVideo_)
        CallView(&CMeetingCore::mainVideo_,
                 [user](ParticipantVideoPort& mainVideo) { mainVideo.ShowUser(user); });
    // Sound still buffered from the previous holder is discarded so that it is not played under
    // the new one.
    if (mainAudio_) mainAudio_->Reset();
    const uint32_t own = state_.GetOwnUserId();
    if (user != own) {
        // Sending stops only when the place passes from the own user to another. With own 7, a
        // change from 7 to 9 stops both media, while a change from 5 to 9 leaves them as they are.
        // The previous id is therefore updated after this test.
        if (PreviousMainUserId == own) {
            StopMedia(kMediaVideo);
            StopMedia(kMediaAudio);
        }
        PreviousMainUserId = user;
        return;
    }
    if (parts_.mainDialog)
        CallView(&MeetingCoreParts::mainDialog, [](MainWindowPort& dialog) { dialog.ClickMuteButton(); });
    PreviousMainUserId = user;
    StartMedia(kMediaVideo);
    StartMedia(kMediaAudio);
    UserRecord record;
    const std::string name = LookUpUser(own, record)
                                 ? ToUtf8(record.Name(), static_cast<int>(record.CodePage()))
                                 : std::to_string(own);
    // The holder itself sends this text, so a change of place is announced by one client and not
    // by each of them.
    SendTextUtf8(name + FollowingName(GetLangFormat("SetMainPlace")));
}

void CMeetingCore::On1066UI(uint32_t, uint32_t, uint32_t count, const uint32_t* ids) {
    // The received list replaces the whole floor list; it is not added to it.
    floorHolders_.Replace(ids, count);
    if (!ids) return;
    // Only the listed users are given state 1; those no longer listed get no new state here.
    for (uint32_t i = 0; i < count; ++i) members_.UpdateUserState(ids[i], 1);
}

void CMeetingCore::OnSpeakRequestUI(uint32_t user) {
    Post(parts_.mainWindow, WM_SPEAKREQUEST, user);
}

void CMeetingCore::StartMedia(uint32_t kind) {
    if (kind == kMediaVideo && state_.HasCamera()) {
        // The flag is raised before the source resumes, because OnVideoData refuses frames while
        // it is false. A kind whose device is absent is ignored.
        videoSending_ = true;
        if (videoSource_) videoSource_->PauseSending(false);
    } else if (kind == kMediaAudio && state_.HasAudioCapture()) {
        audioSending_ = true;
        if (audioSource_) audioSource_->Start();
    }
}

void CMeetingCore::StopMedia(uint32_t kind) {
    if (kind == kMediaVideo && state_.HasCamera()) {
        // With the flag lowered first, a frame still on its way is refused by OnVideoData.
        videoSending_ = false;
        if (videoSource_) videoSource_->PauseSending(true);
    } else if (kind == kMediaAudio && state_.HasAudioCapture()) {
        audioSending_ = false;
        // Stop waits for the capture thread, so this function must not be called from that thread.
        if (audioSource_) audioSource_->Stop();
    }
}

void CMeetingCore::OnMediaControl(uint32_t, uint32_t meeting, uint32_t target, uint32_t kind, bool on) {
    // Only an order to switch on is carried out, and only for this meeting and this user;
    // switching off comes through OnMediaStopRequest.
    if (on && meeting == CurrentMeetingId && target == state_.GetOwnUserId()) StartMedia(kind);
}

void CMeetingCore::OnMediaStartRequest(uint32_t, uint32_t, uint32_t kind) {
    StartMedia(kind);
}

void CMeetingCore::OnMediaStopRequest(uint32_t, uint32_t, uint32_t kind) {
    StopMedia(kind);
}

void CMeetingCore::OnPrivateData(uint32_t user, uint32_t meeting, uint32_t subCode, const uint8_t* data,
                                 uint32_t length) {
    if (meeting != CurrentMeetingId) return;
    switch (subCode) {
        case kPrivateChatRequest:
            Post(parts_.mainWindow, WM_CHATREQUEST, user);
            break;
        case kPrivateOpenVideo:
            // This request goes to the meeting user page, unlike the others here, which go to the
            // main window.
            Post(parts_.userPage, WM_OPENUSERVIDEO, user);
            break;
        case kPrivateRemoteTune:
            // A request shorter than its record would be read past what arrived: dropped.
            if (data && length >= kRemoteTuneSize)
                plat::ui::PostMessage(parts_.mainWindow, WM_REMOTETUNE, user,
                                      plat::ui::CopyPayload(data, kRemoteTuneSize));
            break;
        default:
            break;
    }
}

void CMeetingCore::OnSetAdministrator(uint32_t, uint32_t, uint32_t target, uint32_t, bool ok) {
    if (!ok || target != state_.GetOwnUserId()) return;
    // The right is set before the menus are updated, so that they can be built from the new state.
    state_.SetChair(true);
    SendTextUtf8(std::to_string(target) + FollowingName(GetLangFormat("SetToAdministrator")));
    if (parts_.mainDialog)
        CallView(&MeetingCoreParts::mainDialog, [](MainWindowPort& dialog) { dialog.UpdateChairMenus(); });
}
