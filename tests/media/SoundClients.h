#pragma once
// Meeting clients with the real sound engine on virtual devices, for the end-to-end sound test and the
// latency benchmark: fakes for everything but sound, a listening window with its own jitter buffer, a
// mouth that speaks on cue and an ear that keeps what was played.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioJitterBuffer.h"
#include "AudioPlayer.h"
#include "AudioSource.h"
#include "ConfServer.h"
#include "MeetingCoreFakes.h"  // after the core, whose types it uses
#include "audio/VirtualSoundDevice.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"
#include "support/NetPeers.h"
#include "support/RecordingTarget.h"
#include "support/WaitUntil.h"

namespace soundtest {

using plat::audio::VirtualSoundDevice;

inline constexpr char kUsers[] = "1001:alice:secret1\n1002:bob:pw2\n";
inline const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");

// A participant's window as far as sound goes: its own jitter buffer.
class ListeningWindow final : public ParticipantVideoPort {
public:
    plat::ui::Hwnd GetHwnd() const override { return {}; }
    uint32_t GetLastFrameTime() const override { return 0; }
    void OnAudioPacket(const uint8_t* data, uint32_t length) override {
        ++packets;
        buffer.Push(data, length);
    }
    bool PullAudioBlock(int16_t* block) override {
        buffer.Pull(block);
        return true;
    }
    AudioJitterBuffer buffer;
    std::atomic<int> packets{0};
};

// Capture that is silent until told to speak, then plays the speech once.
struct Mouth {
    std::vector<short> speech;
    std::atomic<bool> speaking{false};
    size_t at = 0;
    void Feed(int16_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) out[i] = speaking && at < speech.size() ? speech[at++] : 0;
    }
};

// Playout kept in memory.
struct Ear {
    std::mutex lock;
    std::vector<short> heard;
    void Tap(const int16_t* samples, size_t count) {
        std::lock_guard<std::mutex> hold(lock);
        heard.insert(heard.end(), samples, samples + count);
    }
    size_t Size() {
        std::lock_guard<std::mutex> hold(lock);
        return heard.size();
    }
};

// One client: its own UI pump targets, fakes for everything but sound, the real sound engine on its
// own virtual device.
struct Client {
    Client(confsrv::ConfServer& server, const std::string& name, VirtualSoundDevice::Feed feed,
           VirtualSoundDevice::Tap tap)
        : config(plat::DataFolder() / ("e2e-" + name)),
          device(std::make_shared<VirtualSoundDevice>(std::move(feed), std::move(tap))) {
        config.tcp_port = server.TcpPort();
        config.udp_port = server.UdpPort();
        config.udp_sound = 1;
        config.vad = 0;
        config.noise_suppressor = 0;
        MeetingCoreParts parts = FakeParts(world, ui);
        parts.makePlayer = [this] { return std::make_unique<CAudioPlayer>(device); };
        parts.makeJitterBuffer = [] { return std::make_unique<AudioJitterBuffer>(); };
        parts.makeAudioSource = [this](CAVDest& sink, bool vad, bool noise) {
            auto source = std::make_unique<CAudioSource>(&sink, device);
            source->SetVad(vad);
            source->SetNoiseSuppression(noise);
            return source;
        };
        parts.mainWindow = main.Handle();
        parts.loginDialog = login.Handle();
        parts.userPage = userPage.Handle();
        core = std::make_unique<CMeetingCore>(config, std::move(parts), testnet::Loopback());
        core->SetRunning(true);
    }
    ~Client() { core.reset(); }

    bool LogIn(uint32_t user, const std::string& password) {
        return core->Login(user, password, kVersion) == 0 &&
               WaitUntil([&] { return core->MeetingState().loggedIn.load(); });
    }
    bool Enter(uint32_t meeting, uint32_t user) {
        core->RequestMeetingInfo(meeting, user);
        MeetingInfo info;
        if (!WaitUntil([&] { return core->Meetings().GetMeetingInfo(meeting, info); })) return false;
        return core->EnterMeeting(meeting, user, "") &&
               WaitUntil([&] { return !main.RecordsOf(WM_MEETINGENTERED).empty(); });
    }

    CoreFakeWorld world;
    FakeUi ui{world};
    plat::ui::RecordingTarget main, login, userPage;
    ClientConfig config;
    std::shared_ptr<VirtualSoundDevice> device;
    std::unique_ptr<CMeetingCore> core;
};

inline uint32_t CreatedMeeting(confsrv::ConfServer& server) {
    uint32_t id = 0;
    for (const auto& e : server.Traffic().Snapshot())
        if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
            id = static_cast<uint32_t>(e.data[8] | e.data[9] << 8 | e.data[10] << 16 | e.data[11] << 24);
    return id;
}

// A fresh meeting world: the process-wide meeting values cleared and a test server for alice and bob
// (null with the reason on failure).
inline std::unique_ptr<confsrv::ConfServer> StartServer(std::string* error) {
    MainUserId = 0;
    CurrentMeetingId = 0;
    MediaMode = kMediaModeLive;
    return confsrv::ConfServer::StartWithUsers(kUsers, {}, nullptr, error);
}

// Alice and bob log in, alice creates a meeting, both enter, bob opens a listening window for alice and
// alice starts sending audio; false at the first step that fails.
inline bool Converse(confsrv::ConfServer& server, Client& alice, Client& bob, ListeningWindow& window) {
    if (!alice.LogIn(1001, "secret1") || !bob.LogIn(1002, "pw2")) return false;
    MeetingPlan plan = MeetingPlan::New();
    plan.SetMode(2);
    plan.SetCodePage(936);
    alice.core->CreateMeeting(1001, "Room", "", "Talk", plan);
    uint32_t meeting = 0;
    if (!WaitUntil([&] { return (meeting = CreatedMeeting(server)) != 0; })) return false;
    if (!alice.Enter(meeting, 1001) || !bob.Enter(meeting, 1002)) return false;
    if (bob.core->MeetingState().AddUserWindow(1001, &window) != 0) return false;
    alice.core->OnMediaStartRequest(1001, meeting, CMeetingCore::kMediaAudio);
    return alice.core->IsAudioSending();
}

}  // namespace soundtest
