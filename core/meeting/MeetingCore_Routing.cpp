// The meeting core: received meeting data routed by code and sub-type to text, floor control, camera
// commands, the recorder, the video windows and the tools; and the senders of texts, floor and camera
// commands, screen pointers and notes.
#include <cstring>
#include <string>
#include <vector>

#include "meeting/CameraCommand.h"
#include "base/CodePageInfo.h"
#include "protocol/CoreMessages.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/NoteLog.h"
#include "protocol/WireFields.h"

bool CMeetingCore::InMeeting() const {
    return State() == kLoggedIn && state_.GetMeetingId() != 0 && state_.GetOwnUserId() != 0;
}

bool CMeetingCore::IsSteering(uint32_t user) const {
    return user != 0 &&
           (user == MainUserId.load() || user == chairmanId_.load() || user == secretaryId_.load());
}

// --- Receiving ---

int CMeetingCore::OnMeetingData(uint32_t sender, uint32_t, uint32_t subType, const uint8_t* data,
                                uint32_t length) {
    if (!running_ || (!data && length != 0)) return 0;
    const bool own = sender == state_.GetOwnUserId();
    switch (subType) {
        case kDataText:
            ReceiveText(data, length);
            break;
        case kDataVideo:
            recorder_.WriteVideo(sender, data, length);
            ReceiveParticipantVideo(sender, data, length);
            break;
        case kDataAudio:
            ReceiveParticipantAudio(sender, data, length, false);
            break;
        case kDataUdpAudio:
            ReceiveParticipantAudio(sender, data, length, true);
            break;
        case kDataWhiteboard:
        case kDataScreen:
            ReceiveRecordedToolData(subType, data, length, own);
            break;
        case kDataFloor:
            ReceiveFloor(sender, data, length, false);
            break;
        case kDataCamera: {
            const CameraCommand command = CameraCommand::Parse(data, static_cast<int>(length));
            // Only those who may steer the meeting, and the own user, move this client's camera.
            if ((command.target == 0 || command.target == state_.GetOwnUserId()) &&
                (own || IsSteering(sender)))
                ExecuteCameraCommand(data, static_cast<int>(length));
            break;
        }
        case kDataDocShare:
            if (parts_.mainDialog) parts_.mainDialog->OnDocShareData(data, length);
            break;
        case kDataPoll:
            if (parts_.mainDialog) parts_.mainDialog->OnPollData(data, length);
            break;
        case kDataPresentation:
            if (ICPresentationEvents* events = presentation_.load()) events->OnReceive(data, length);
            break;
        case kDataPointer:
            MovePointer(data, length);
            break;
        default:  // 9 (reserved), 7, 19, 101 and unknown sub-types
            break;
    }
    return 0;
}

int CMeetingCore::OnMainPlaceData(uint32_t sender, uint32_t, uint32_t subType, const uint8_t* data,
                                  uint32_t length) {
    if (!running_ || (!data && length != 0)) return 0;
    MainUserId = sender;
    const bool own = sender == state_.GetOwnUserId();
    switch (subType) {
        case kDataText:
            ReceiveText(data, length);
            break;
        case kDataVideo:
            recorder_.WriteMainVideo(sender, data, length);
            if (mainVideo_) mainVideo_->OnVideoPacket(data, length);
            mainVideoBytes_.Add(static_cast<int>(length));
            mainVideoFrames_.Add(1);
            lastMainVideoTime_ = parts_.now ? parts_.now() : 0;
            break;
        case kDataAudio:
            if (!own) ReceiveMainAudio(sender, data, length, false);
            break;
        case kDataUdpMainAudio:
            if (!own) ReceiveMainAudio(sender, data, length, true);
            break;
        case kDataWhiteboard:
        case kDataScreen:
            ReceiveRecordedToolData(subType, data, length, own);
            break;
        case kDataCoBrowsing:
            ReceiveRecordedToolData(subType, data, length, own);
            break;
        case kDataFloor:
            ReceiveFloor(sender, data, length, true);
            break;
        case kDataCamera:
            if (CameraCommand::Parse(data, static_cast<int>(length)).target == state_.GetOwnUserId())
                ExecuteCameraCommand(data, static_cast<int>(length));
            break;
        case kDataPresentation:
            if (ICPresentationEvents* events = presentation_.load()) events->OnReceive(data, length);
            break;
        case kDataLecture:
            ReceiveRecordedToolData(subType, data, length, own);
            break;
        case kDataPointer:
            MovePointer(data, length);
            break;
        default:  // 9 (reserved), 11, 14, 100 and unknown sub-types
            break;
    }
    return 0;
}

void CMeetingCore::ReceiveRecordedToolData(uint32_t subType, const uint8_t* data, uint32_t length, bool own) {
    recorder_.WriteToolData(subType, data, length);
    if (own) return;
    switch (subType) {
        case kDataWhiteboard:
            if (parts_.mainDialog) parts_.mainDialog->OnWhiteboardData(data, length);
            break;
        case kDataScreen:
            if (screenView_) screenView_->OnFragment(data, length);
            break;
        case kDataCoBrowsing:
            if (parts_.mainDialog) parts_.mainDialog->OnBrowseData(data, length);
            break;
        case kDataLecture:
            if (parts_.lecture) parts_.lecture->OnReceive(data, length);
            break;
        default:
            break;
    }
}

void CMeetingCore::ReceiveText(const uint8_t* data, uint32_t length) {
    if (length < kTextHeaderSize) return;
    const uint32_t languageId = GetLE32(data);
    const uint32_t declared = GetLE32(data + 4);
    if (declared > kMaxMeetingText) return;
    // At most what arrived; the text ends at its terminator (a full-size text loses its last byte to it).
    uint32_t size = std::min(declared, length - kTextHeaderSize);
    if (size == kMaxMeetingText) --size;
    std::string text(reinterpret_cast<const char*>(data + kTextHeaderSize), size);
    if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
    AppendInfoTextW(ToWideString(text, CodePageInfo::CodePageOfTextLanguage(languageId)));
}

void CMeetingCore::ReceiveFloor(uint32_t sender, const uint8_t* data, uint32_t length, bool mainPlace) {
    // A record shorter than a command and its user would be read past what arrived.
    if (length < kFloorRecordSize) return;
    const uint32_t command = GetLE32(data);
    const uint32_t user = GetLE32(data + 4);
    const uint32_t own = state_.GetOwnUserId();
    // The end of a screen broadcast from the main place hides the view whatever the meeting's mode.
    if (mainPlace && command == kFloorScreenEnded && sender != own && user != own) HideScreenView();
    if (MeetingMode.load() != kMeetingModeChairControl) return;
    if ((command == kFloorGive || command == kFloorTake) && parts_.meetingUsers) {
        MeetingUserListPort* list = parts_.meetingUsers;
        const int on = command == kFloorGive ? 1 : 0;
        RunOnUi([list, user, on] { list->UpdateUserState(user, on); });
    }
    if (!mainPlace && !IsSteering(sender)) return;
    if (sender == own || user == own) return;
    switch (command) {
        case kFloorGive:
            Post(parts_.userPage, WM_OPENUSERVIDEO, user);
            floorHolders_.Add(user);
            break;
        case kFloorTake:
            CloseUserWindow(user);
            floorHolders_.Remove(user);
            break;
        case kFloorCoBrowsing:
        case kFloorWhiteboard:
        case kFloorSpeakers:
        case kFloorDocShare:
        case kFloorFourthPage:
            Post(parts_.mainWindow, WM_SHOWADDONPAGE, command);
            break;
        case kFloorAudioOn:
        case kFloorAudioOff:
            PostToUserWindow(user, WM_USERAUDIOSTATE, command == kFloorAudioOn ? 1 : 0);
            break;
        default:  // 6008 was handled above; 6009, 6012 and others change nothing here
            break;
    }
}

void CMeetingCore::ReceiveParticipantVideo(uint32_t sender, const uint8_t* data, uint32_t length) {
    {
        plat::LockGuard hold(state_.WindowLock());
        if (ParticipantVideoPort* window = state_.FindUserWindow(sender)) {
            window->OnVideoPacket(data, length);
            return;
        }
    }
    // The own stream relayed back has no window of its own; it is not asked to stop.
    if (sender != state_.GetOwnUserId())
        RequestMediaStop(state_.GetMeetingId(), state_.GetOwnUserId(), sender, kMediaVideo);
}

void CMeetingCore::MovePointer(const uint8_t* data, uint32_t length) {
    if (length < kPointerSize) return;
    Post(parts_.handWindow, WM_POINTERPOS, 0, static_cast<plat::ui::LPARAM>(GetLE32(data)));
}

void CMeetingCore::HideScreenView() {
    if (!screenView_) return;
    ScreenBroadcastViewPort* view = screenView_.get();
    RunOnUi([view] { view->Hide(); });
}

void CMeetingCore::CloseUserWindow(uint32_t user) {
    PostToUserWindow(user, plat::ui::WM_CLOSE, user);
}

void CMeetingCore::PostToUserWindow(uint32_t user, uint32_t msg, plat::ui::WPARAM wParam) {
    plat::LockGuard hold(state_.WindowLock());
    if (ParticipantVideoPort* window = state_.FindUserWindow(user))
        plat::ui::PostMessage(window->GetHwnd(), msg, wParam, 0);
}

// --- Sending ---

int CMeetingCore::SendFloorCommand(const void* record, int length) {
    if (!record || length <= 0 || !InMeeting() || !IsSteering(state_.GetOwnUserId())) return 0;
    SendMeetingData(kDataFloor, state_.GetOwnUserId(), state_.GetMeetingId(), static_cast<uint32_t>(length),
                    record);
    return 0;
}

int CMeetingCore::SendPageCommand(uint32_t command) {
    uint8_t record[kFloorRecordSize] = {};
    PutLE32(record, command);
    return SendFloorCommand(record, sizeof record);
}

int CMeetingCore::SendScreenBroadcastStarted() {
    uint8_t record[kFloorRecordSize] = {};
    PutLE32(record, kFloorScreenStarted);
    PutLE32(record + 4, state_.GetOwnUserId());
    return SendFloorCommand(record, sizeof record);
}

int CMeetingCore::SendCameraCommand(const void* record, int length) {
    const uint32_t own = state_.GetOwnUserId();
    if (!record || length <= 0 || !InMeeting() || own != MainUserId.load()) return 0;
    SendMeetingData(kDataCamera, own, state_.GetMeetingId(), static_cast<uint32_t>(length), record);
    return 0;
}

int CMeetingCore::SendScreenPointer(const void* data, int length) {
    if (!data || length <= 0 || !InMeeting()) return -1;
    return SendMeetingData(kDataPointer, state_.GetOwnUserId(), state_.GetMeetingId(),
                           static_cast<uint32_t>(length), data);
}

int CMeetingCore::SendNote(uint32_t user, const char* text, int length) {
    if (!text || length < 0) return -1;
    if (static_cast<uint64_t>(length) + kNotePrefix > LoginPacket::kMaxRelay) return kNoteTooLong;
    std::vector<uint8_t> message(kNotePrefix + static_cast<size_t>(length));
    PutLE16(message.data(), static_cast<uint16_t>(CodePageInfo::Instance().TextLanguageId()));
    message[2] = 0x20;
    message[3] = 0x20;
    std::memcpy(message.data() + kNotePrefix, text, static_cast<size_t>(length));
    if (!SendToUser(user, message.data(), static_cast<uint32_t>(message.size()))) return -1;
    UserRecord record;
    const bool known = LookUpUser(user, record);
    const std::string name = known ? FromUtf8(ToUtf8(record.Name(), static_cast<int>(record.CodePage())),
                                              CodePageInfo::Instance().SystemCodePage())
                                   : std::string();
    NoteLog::Append(user, name, known, std::string_view(text, static_cast<size_t>(length)));
    return 0;
}
