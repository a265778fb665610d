/*
 * Moves MediaMode between live and recording around the recorder's file, and passes replayed
 * records to the host by type. A start fetches the user list, sets the mode, opens the file and
 * writes the opening events. A stop closes the file before the mode goes back to live; a failed
 * write gets there through the stop handler.
 */
#include "meeting/RecordingControl.h"

#include <cstring>
#include <string>

#include "meeting/MeetingGlobals.h"
#include "meeting/MeetingRecorder.h"
#include "meeting/MeetingState.h"
#include "sys/CodePage.h"

namespace {
void LeaveRecordingMode() {
    // The exchange succeeds only while the mode is still recording, so any other mode set
    // meanwhile is kept.
    int32_t recording = kMediaModeRecording;
    MediaMode.compare_exchange_strong(recording, kMediaModeLive);
}
}  // namespace

RecordingControl::RecordingControl(MeetingRecorder& recorder, CMeetingState& state, RecordingHost& host)
    : recorder_(recorder), state_(state), host_(host) {
    recorder_.SetStopHandler([this](int error) {
        LeaveRecordingMode();
        host_.RecordingFailed(error);
    });
}

RecordingControl::~RecordingControl() {
    // The handler captures this object, so it is taken out before the object is gone.
    recorder_.SetStopHandler({});
}

int RecordingControl::StartRecording(const char* path) {
    std::vector<RecordedUser> users;
    host_.GetMeetingUsers(users);
    const int32_t previousMode = MediaMode.exchange(kMediaModeRecording);
    {
        // Opening inside the state's lock keeps a window that opens meanwhile from being recorded twice.
        plat::LockGuard guard(state_.WindowLock());
        if (recorder_.Open(path) != 0) {
            // If a recording is already running, Open refuses, the previous mode was recording
            // too, and storing it back leaves that recording undisturbed.
            MediaMode.store(previousMode);
            return -1;
        }
        // ForEachWindow takes the same lock again, which works because it is recursive.
        state_.ForEachWindow(
            [this](uint32_t user, ParticipantVideoPort*) { recorder_.WriteEvent(kEventWindowOpened, user); });
    }
    for (const auto& u : users)
        recorder_.WriteEventData(kEventUserEntered, u.user, u.record.data(), u.record.size());
    return 0;
}

int RecordingControl::StopRecording() {
    const int result = recorder_.Close();
    LeaveRecordingMode();
    return result;
}

void RecordingControl::NotifyRecordStopped() {
    host_.RunReplayStopped();
}

void RecordingControl::PlayRecord(uint32_t type, const uint8_t* data, size_t length, uint32_t subType) {
    if (!host_.IsRunning() || (!data && length > 0)) return;
    switch (type) {
        case kRecordText:
            if (subType == kTextNarrow)
                host_.PlayInfoText(std::string_view(reinterpret_cast<const char*>(data), length));
            else if (subType == kTextWide)
                host_.PlayInfoTextW(DecodeUtf16LeText(data, length));
            break;
        case kRecordVideo:
            host_.PlayMainVideo(data, length);
            break;
        case kRecordWhiteboard:
        case kRecordScreen:
        case kRecordCobrowse:
        case kRecordLecture:
            host_.PlayToolData(type, data, length);
            break;
        default:
            break;
    }
}

std::wstring DecodeUtf16LeText(const uint8_t* data, size_t length) {
    if (!data) return {};
    // Clearing the lowest bit rounds down to whole units: 7 bytes become 6.
    std::string_view units(reinterpret_cast<const char*>(data), length & ~size_t{1});
    const wchar_t replacement = L'\uFFFD';
    std::string_view replacementBytes(reinterpret_cast<const char*>(&replacement), sizeof replacement);
    auto wide = plat::ConvertEncodingReplacing("UTF-16LE", "WCHAR_T", units, replacementBytes, 2);
    if (!wide) return {};
    // The converter returns bytes: with a 4-byte wchar_t, 12 bytes make 3 characters.
    std::wstring text(wide->size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), wide->data(), text.size() * sizeof(wchar_t));
    return text;
}
