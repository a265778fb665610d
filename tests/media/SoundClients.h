#pragma once
// Meeting clients with the real sound engine on virtual devices, for the end-to-end sound test and the
// latency benchmark: fakes for everything but sound, a listening window with its own jitter buffer (and
// the times each packet reached it and left it), a mouth that speaks on cue and an ear that keeps what
// was played.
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

inline int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When each of the last 1,024 sequence numbers got somewhere (steady-clock nanoseconds; 0: not yet).
class SequenceStamps {
public:
    // A slot is written again 1,024 numbers (about 15 s of sound) later.
    void Stamp(uint32_t number, int64_t ns) {
        Slot& s = slots_[number % kSlots];
        s.number = number;
        s.ns = ns;
    }
    int64_t At(uint32_t number) const {
        const Slot& s = slots_[number % kSlots];
        return s.number == number ? s.ns.load() : 0;
    }

private:
    static constexpr uint32_t kSlots = 1024;
    struct Slot {
        std::atomic<uint32_t> number{0};
        std::atomic<int64_t> ns{0};
    };
    Slot slots_[kSlots];
};

// A participant's window as far as sound goes: its own jitter buffer, and when each packet was pushed
// and when it was pulled (played or given up) from it.
class ListeningWindow final : public ParticipantVideoPort {
public:
    plat::ui::Hwnd GetHwnd() const override { return {}; }
    uint32_t GetLastFrameTime() const override { return 0; }
    void OnAudioPacket(const uint8_t* data, uint32_t length) override {
        ++packets;
        buffer.Push(data, length);
        if (length >= 14)
            pushed.Stamp(static_cast<uint32_t>(data[10] | data[11] << 8 | data[12] << 16 |
                                               static_cast<uint32_t>(data[13]) << 24),
                         SteadyNs());
    }
    bool PullAudioBlock(int16_t* block) override {
        buffer.Pull(block);
        const uint32_t next = buffer.NextId();
        const int64_t now = SteadyNs();
        if (next - lastPulled_ < 64)
            for (uint32_t n = lastPulled_ + 1; n != next + 1; ++n) pulled.Stamp(n, now);
        lastPulled_ = next;
        return true;
    }
    AudioJitterBuffer buffer;
    std::atomic<int> packets{0};
    SequenceStamps pushed, pulled;

private:
    uint32_t lastPulled_ = 0;  // on the playout thread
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
            auto made = std::make_unique<CAudioSource>(&sink, device);
            made->SetVad(vad);
            made->SetNoiseSuppression(noise);
            source = made.get();
            return made;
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
    CAudioSource* source = nullptr;  // the core's, once made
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
