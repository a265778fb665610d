// The meeting core's media: captured media sent out (CAVDest), received participant and main-place audio
// handed to the jitter buffers, the stop requests to senders without a window, the playout mixer and
// the switch to the replay mixer.
#include <cstring>

#include "meeting/AudioMixer.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "net/UdpMedia.h"
#include "protocol/CoreMessages.h"

namespace {

constexpr size_t kPrefixedBuffer = 2004;
constexpr size_t kMaxPrefixedPacket = kPrefixedBuffer - UdpMediaHeader::kSize;

}  // namespace

bool CMeetingCore::Prefix(uint32_t user, const uint8_t* data, uint32_t length,
                          std::vector<uint8_t>& out) const {
    if (length > kMaxPrefixedPacket) return false;
    out.resize(UdpMediaHeader::kSize + length);
    UdpMediaHeader{kUdpMeetingData, static_cast<uint16_t>(state_.GetMeetingId()), user,
                   static_cast<uint16_t>(length)}
        .Write(out.data());
    if (length) std::memcpy(out.data() + UdpMediaHeader::kSize, data, length);
    return true;
}

bool CMeetingCore::IsWholeDatagram(const uint8_t* data, uint32_t length) {
    UdpMediaHeader header;
    return length <= kPrefixedBuffer && UdpMediaHeader::Read(data, length, &header) &&
           UdpMediaHeader::kSize + header.length == length;
}

// Sub-type 3 comes without the media prefix, sub-type 100 (audio datagrams) with it.
void CMeetingCore::ReceiveAudio(const MeetingData& in) {
    const uint32_t sender = in.sender;
    const uint8_t* data = in.data;
    uint32_t length = in.length;
    const bool prefixed = in.subType == kDataUdpAudio;
    std::vector<uint8_t> packet;
    if (prefixed && !IsWholeDatagram(data, length)) return;
    if (!prefixed) {
        if (!Prefix(sender, data, length, packet)) return;
        data = packet.data();
        length = static_cast<uint32_t>(packet.size());
    }
    {
        plat::LockGuard hold(state_.WindowLock());
        if (ParticipantVideoPort* window = state_.FindUserWindow(sender)) {
            window->OnAudioPacket(data, length);
            return;
        }
    }
    if (sender == state_.GetOwnUserId()) return;  // the own sound relayed back is never asked to stop
    if (++noWindowAudio_ % kNoWindowStopEvery == 0)
        RequestMediaStop(state_.GetMeetingId(), state_.GetOwnUserId(), sender, kMediaAudio);
}

// Sub-type 3 comes without the media prefix, sub-type 101 (main-place audio datagrams) with it.
void CMeetingCore::ReceiveMainAudio(const MeetingData& in) {
    if (!mainAudio_) return;
    if (in.subType == kDataUdpMainAudio) {
        if (!IsWholeDatagram(in.data, in.length)) return;
        mainAudio_->Push(in.data, in.length);
        return;
    }
    std::vector<uint8_t> packet;
    if (Prefix(in.sender, in.data, in.length, packet))
        mainAudio_->Push(packet.data(), static_cast<uint32_t>(packet.size()));
}

// --- Captured media ---

int CMeetingCore::OnAudioData(const char* data, unsigned length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    const uint32_t own = state_.GetOwnUserId();
    if (localLoop_) {
        std::vector<uint8_t> packet;
        if (mainAudio_ && Prefix(own, bytes, length, packet))
            mainAudio_->Push(packet.data(), static_cast<uint32_t>(packet.size()));
        return 0;
    }
    if (MediaMode.load() == kMediaModeRecording) {
        std::vector<uint8_t> packet;
        if (ownVoice_ && Prefix(own, bytes, length, packet))
            ownVoice_->Push(packet.data(), static_cast<uint32_t>(packet.size()));
    }
    if (InMeeting()) {
        captureStopPending_ = false;
        if (udpSound_.load(std::memory_order_relaxed)) {
            if (length <= 0xFFFF)
                SendUdpMedia(own, state_.GetMeetingId(), static_cast<uint16_t>(length), bytes);
        } else {
            SendMeetingData(kDataAudio, own, state_.GetMeetingId(), length, bytes);
        }
        return 0;
    }
    // A capture running outside a meeting is switched off. This runs on the capture thread, which the
    // source's Stop waits for, so the stop is done on the UI thread, once per start of the capture: once
    // it has stopped, no packet of that run follows, and a later start is stopped again.
    audioSending_ = false;  // the flag mirrors the capture, which stops now
    if (audioSource_ && !captureStopPending_.exchange(true)) {
        RunOnUi([this] {
            if (audioSource_) audioSource_->Stop();
            captureStopPending_ = false;
        });
    }
    return 0;
}

int CMeetingCore::OnVideoData(const char* data, unsigned length) {
    if (!videoSending_) return -1;
    UserRecord record;
    const uint32_t own = state_.GetOwnUserId();
    const uint8_t rights = LookUpUser(own, record) ? record.Rights() : 0;
    if ((rights & kRightSendVideo) == 0) return -1;
    if (!InMeeting()) {
        videoSending_ = false;
        if (videoSource_) videoSource_->PauseSending(true);
        return -1;
    }
    const int sent = SendMeetingData(kDataVideo, own, state_.GetMeetingId(), length, data);
    videoSentBytes_.Add(static_cast<int>(length));
    videoSentFrames_.Add(1);
    return sent;
}

int CMeetingCore::OnScreenData(const char* data, unsigned length) {
    if (!InMeeting()) return -1;
    return SendMeetingData(kDataScreen, state_.GetOwnUserId(), state_.GetMeetingId(), length, data);
}

// --- Camera and screen ---

void CMeetingCore::SetScreenBroadcast(bool continuous, plat::ui::Hwnd notify) {
    if (!InMeeting()) return;
    if (continuous) {
        videoSending_ = false;
        if (videoSource_) videoSource_->PauseSending(true);
        if (screenSource_) screenSource_->StartContinuous(notify);
    } else {
        if (videoSource_) videoSource_->SkipFrames(kScreenPictureCameraPause);
        if (screenSource_) screenSource_->SendOnePicture(notify);
    }
}

void CMeetingCore::StopScreenBroadcast() {
    if (screenSource_) screenSource_->Stop();
}

int CMeetingCore::ShowCameraProperties() {
    if (!state_.HasCamera() || !videoSource_) return -1;
    return videoSource_->ShowProperties() ? 0 : -1;
}

int CMeetingCore::SetPreviewWindow(plat::ui::Hwnd window) {
    if (!state_.HasCamera() || !videoSource_) return -1;
    if (window.value == 0 && parts_.mainDialog) window = parts_.mainDialog->LocalPreviewWindow();
    videoSource_->SetPreviewWindow(window);
    return 0;
}

// --- Playout ---

void CMeetingCore::MixForPlayout() {
    int16_t mix[AudioMixer::kBlockSamples] = {};
    int16_t rec[AudioMixer::kBlockSamples] = {};
    int16_t block[AudioMixer::kBlockSamples];
    const bool recording = MediaMode.load() == kMediaModeRecording;
    const uint32_t own = state_.GetOwnUserId();
    const bool ownMainPlace = MainUserId.load() == own;
    plat::LockGuard hold(state_.WindowLock());
    state_.ForEachWindow([&](uint32_t, ParticipantVideoPort* window) {
        if (!window->PullAudioBlock(block)) return;
        window->OnAudioLevel(block, static_cast<int>(AudioMixer::kBlockSamples));
        AudioMixer::Add(mix, block, AudioMixer::kBlockSamples);
    });
    // The recording leaves out the main place's stream when the own user holds it.
    if (recording && ownMainPlace) std::memcpy(rec, mix, sizeof mix);
    if (mainAudio_) {
        mainAudio_->Pull(block);
        AudioMixer::Add(mix, block, AudioMixer::kBlockSamples);
    }
    if (recording && !ownMainPlace) std::memcpy(rec, mix, sizeof mix);
    if (player_) player_->Write(reinterpret_cast<const uint8_t*>(mix), sizeof mix);
    if (recording) {
        if (ownVoice_) {
            ownVoice_->Pull(block);
            AudioMixer::Add(rec, block, AudioMixer::kBlockSamples);
        }
        recorder_.WriteAudio(own, rec, sizeof rec);
    }
}

void CMeetingCore::ReplayMixer::GetSnippet(AudioPlayoutPort& player) {
    uint8_t block[AudioMixer::kBlockBytes] = {};
    ReplayAudioSource* source = core_.replaySource_.load();
    // Silence when the player has no sound (yet, or any more): the playout never starves.
    if (source) source->ReadAudioBlock(block);
    player.Write(block, sizeof block);
}

void CMeetingCore::HookMixer(SnippetObserver* observer) {
    if (!player_) return;
    player_->RemoveObserver(&liveMixer_);
    player_->RemoveObserver(&replayMixer_);
    if (observer) player_->AddObserverFirst(observer);
}

void CMeetingCore::BeginReplay() {
    HookMixer(&replayMixer_);
    MediaMode = kMediaModeReplay;
    state_.CloseAllWindows();
    Post(parts_.mainWindow, WM_REPLAYSTARTED, 0);
    if (parts_.mainDialog)
        CallView(&MeetingCoreParts::mainDialog,
                 [](MainWindowPort& dialog) { dialog.ShowReplayDialog(true); });
}

void CMeetingCore::EndReplay() {
    HookMixer(&liveMixer_);
    MediaMode = kMediaModeLive;
    state_.CloseAllWindows();
    Post(parts_.mainWindow, WM_REPLAYSTOPPED, 0);
    if (parts_.mainDialog)
        CallView(&MeetingCoreParts::mainDialog,
                 [](MainWindowPort& dialog) { dialog.ShowReplayDialog(false); });
}
