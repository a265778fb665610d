// The meeting core: received meeting data routed by code and sub-type to text, floor control, camera
// commands, the recorder, the video windows and the tools; and the senders of texts, floor and camera
// commands, screen pointers and notes.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/CodePageInfo.h"
#include "meeting/CameraCommand.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/NoteLog.h"
#include "protocol/CoreMessages.h"
#include "protocol/WireFields.h"

bool CMeetingCore::InMeeting() const {
    return State() == kLoggedIn && state_.GetMeetingId() != 0 && state_.GetOwnUserId() != 0;
}

bool CMeetingCore::IsSteering(uint32_t user) const {
    return user != 0 &&
           (user == MainUserId.load() || user == chairmanId_.load() || user == secretaryId_.load());
}

// --- Receiving ---

// The route table of meeting data: one row per sub-type that either code hands on. Sub-types without a row
// (9 reserved, 4, 12, 13 and unknown ones) are dropped, as is a sub-type on a code whose column is empty.
const CMeetingCore::DataRoute* CMeetingCore::FindRoute(uint32_t subType) {
    using C = CMeetingCore;
    using enum Recorded;
    using enum OwnData;
    using enum Thread;
    // clang-format off
    static constexpr DataRoute kRoutes[] = {
        // sub-type           code 100 (meeting)         code 101 (main place)     recorded own data             thread
        {kDataText,           &C::ReceiveText,           &C::ReceiveText,          kNo,     kHandled,             kParser},
        {kDataVideo,          &C::ReceiveVideo,          &C::ReceiveMainVideo,     kVideo,  kHandled,             kParser},
        {kDataAudio,          &C::ReceiveAudio,          &C::ReceiveMainAudio,     kNo,     kSkippedFromMainPlace, kParser},
        {kDataWhiteboard,     &C::ReceiveToolData,       &C::ReceiveToolData,      kTool,   kSkipped,             kParser},
        {kDataScreen,         &C::ReceiveToolData,       &C::ReceiveToolData,      kTool,   kSkipped,             kParser},
        {kDataCoBrowsing,     nullptr,                   &C::ReceiveToolData,      kTool,   kSkipped,             kParser},
        {kDataFloor,          &C::ReceiveFloor,          &C::ReceiveFloor,         kNo,     kHandled,             kUi},
        {kDataCamera,         &C::ReceiveCamera,         &C::ReceiveCamera,        kNo,     kHandled,             kParser},
        {kDataDocShare,       &C::ReceiveToolData,       nullptr,                  kNo,     kHandled,             kParser},
        {kDataPoll,           &C::ReceiveToolData,       nullptr,                  kNo,     kHandled,             kParser},
        {kDataPresentation,   &C::ReceivePresentation,   &C::ReceivePresentation,  kNo,     kHandled,             kParser},
        {kDataLecture,        nullptr,                   &C::ReceiveToolData,      kTool,   kSkipped,             kParser},
        {kDataPointer,        &C::MovePointer,           &C::MovePointer,          kNo,     kHandled,             kParser},
        {kDataUdpAudio,       &C::ReceiveAudio,          nullptr,                  kNo,     kHandled,             kParser},
        {kDataUdpMainAudio,   nullptr,                   &C::ReceiveMainAudio,     kNo,     kSkippedFromMainPlace, kParser},
    };
    // clang-format on
    // Sub-types index the rows directly.
    static constexpr uint32_t kMaxSubType = kDataUdpMainAudio;
    static constexpr auto kIndex = [] {
        std::array<uint8_t, kMaxSubType + 1> index{};
        index.fill(0xFF);
        for (size_t row = 0; row < std::size(kRoutes); ++row)
            index[kRoutes[row].subType] = static_cast<uint8_t>(row);
        return index;
    }();
    if (subType > kMaxSubType || kIndex[subType] == 0xFF) return nullptr;
    return &kRoutes[kIndex[subType]];
}

int CMeetingCore::OnMeetingData(uint32_t sender, uint32_t, uint32_t subType, const uint8_t* data,
                                uint32_t length) {
    if (!running_ || (!data && length != 0)) return 0;
    RouteMeetingData({sender, subType, data, length, false, sender == state_.GetOwnUserId()});
    return 0;
}

int CMeetingCore::OnMainPlaceData(uint32_t sender, uint32_t, uint32_t subType, const uint8_t* data,
                                  uint32_t length) {
    if (!running_ || (!data && length != 0)) return 0;
    // Whatever it holds, main-place data makes its sender the main-place user.
    MainUserId = sender;
    RouteMeetingData({sender, subType, data, length, true, sender == state_.GetOwnUserId()});
    return 0;
}

void CMeetingCore::RouteMeetingData(const MeetingData& packet) {
    const DataRoute* route = FindRoute(packet.subType);
    if (!route) return;
    const DataHandler handler = packet.mainPlace ? route->mainPlace : route->meeting;
    if (!handler) return;
    switch (route->recorded) {
        case Recorded::kVideo:
            if (packet.mainPlace)
                recorder_.WriteMainVideo(packet.sender, packet.data, packet.length);
            else
                recorder_.WriteVideo(packet.sender, packet.data, packet.length);
            break;
        case Recorded::kTool:
            recorder_.WriteToolData(packet.subType, packet.data, packet.length);
            break;
        case Recorded::kNo:
            break;
    }
    if (packet.own && (route->own == OwnData::kSkipped ||
                       (route->own == OwnData::kSkippedFromMainPlace && packet.mainPlace)))
        return;
    if (route->thread == Thread::kParser) {
        (this->*handler)(packet);
        return;
    }
    // The one hand-off of received data to the UI thread: the handler runs there on a copy.
    RunOnUi([this, handler, packet, copy = std::vector<uint8_t>(packet.data, packet.data + packet.length)] {
        MeetingData onUi = packet;
        onUi.data = copy.data();
        (this->*handler)(onUi);
    });
}

void CMeetingCore::ReceiveToolData(const MeetingData& packet) {
    switch (packet.subType) {
        case kDataWhiteboard:
            if (parts_.mainDialog) parts_.mainDialog->OnWhiteboardData(packet.data, packet.length);
            break;
        case kDataScreen:
            if (screenView_) screenView_->OnFragment(packet.data, packet.length);
            break;
        case kDataCoBrowsing:
            if (parts_.mainDialog) parts_.mainDialog->OnBrowseData(packet.data, packet.length);
            break;
        case kDataDocShare:
            if (parts_.mainDialog) parts_.mainDialog->OnDocShareData(packet.data, packet.length);
            break;
        case kDataPoll:
            if (parts_.mainDialog) parts_.mainDialog->OnPollData(packet.data, packet.length);
            break;
        case kDataLecture:
            if (parts_.lecture) parts_.lecture->OnReceive(packet.data, packet.length);
            break;
        default:
            break;
    }
}

void CMeetingCore::ReceivePresentation(const MeetingData& packet) {
    if (ICPresentationEvents* events = presentation_.load()) events->OnReceive(packet.data, packet.length);
}

void CMeetingCore::ReceiveCamera(const MeetingData& packet) {
    const int length = static_cast<int>(packet.length);
    const CameraCommand command = CameraCommand::Parse(packet.data, length);
    const uint32_t own = state_.GetOwnUserId();
    // From the main place a command moves this client's camera when it names the own user; sent to the
    // meeting, also when it names nobody, and only from those who may steer the meeting or the own user.
    const bool forUs = packet.mainPlace ? command.target == own
                                        : (command.target == 0 || command.target == own) &&
                                              (packet.own || IsSteering(packet.sender));
    if (forUs) camera_->Execute(command);
}

void CMeetingCore::ReceiveText(const MeetingData& packet) {
    const uint8_t* data = packet.data;
    const uint32_t length = packet.length;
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

// Runs on the UI thread (see the route table), so the screen view is called directly.
void CMeetingCore::ReceiveFloor(const MeetingData& packet) {
    // A record shorter than a command and its user would be read past what arrived.
    if (packet.length < kFloorRecordSize) return;
    const uint32_t command = GetLE32(packet.data);
    const uint32_t user = GetLE32(packet.data + 4);
    const uint32_t sender = packet.sender;
    const uint32_t own = state_.GetOwnUserId();
    // The end of a screen broadcast from the main place hides the view whatever the meeting's mode.
    if (packet.mainPlace && command == kFloorScreenEnded && sender != own && user != own && screenView_)
        screenView_->Hide();
    if (MeetingMode.load() != kMeetingModeChairControl) return;
    if (command == kFloorGive || command == kFloorTake)
        members_.UpdateUserState(user, command == kFloorGive ? 1 : 0);
    if (!packet.mainPlace && !IsSteering(sender)) return;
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

void CMeetingCore::ReceiveVideo(const MeetingData& packet) {
    {
        plat::LockGuard hold(state_.WindowLock());
        if (ParticipantVideoPort* window = state_.FindUserWindow(packet.sender)) {
            window->OnVideoPacket(packet.data, packet.length);
            return;
        }
    }
    // The own stream relayed back has no window of its own; it is not asked to stop.
    if (!packet.own)
        RequestMediaStop(state_.GetMeetingId(), state_.GetOwnUserId(), packet.sender, kMediaVideo);
}

void CMeetingCore::ReceiveMainVideo(const MeetingData& packet) {
    if (mainVideo_) mainVideo_->OnVideoPacket(packet.data, packet.length);
    mainVideoBytes_.Add(static_cast<int>(packet.length));
    mainVideoFrames_.Add(1);
    lastMainVideoTime_ = parts_.now ? parts_.now() : 0;
}

void CMeetingCore::MovePointer(const MeetingData& packet) {
    if (packet.length < kPointerSize) return;
    Post(parts_.handWindow, WM_POINTERPOS, 0, static_cast<plat::ui::LPARAM>(GetLE32(packet.data)));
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
    return SendOwnFloorCommand(kFloorScreenStarted);
}

int CMeetingCore::SendScreenBroadcastEnded() {
    return SendOwnFloorCommand(kFloorScreenEnded);
}

int CMeetingCore::SendOwnFloorCommand(uint32_t command) {
    uint8_t record[kFloorRecordSize] = {};
    PutLE32(record, command);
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
    PutLE16(message.data(), static_cast<uint16_t>(CodePageInfo::Instance().NoteLanguageId()));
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
