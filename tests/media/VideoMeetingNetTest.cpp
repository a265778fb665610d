// The whole video road through the test conference server: one client's virtual camera is captured,
// coded and sent by its meeting core; the other client's core routes the packets to a participant's
// window (here a minimal one over a video channel), whose decoded pictures carry the camera's frame
// counter, live and in order.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ConfServer.h"
#include "meeting/MeetingCore.h"
// The core tests' fakes of the windows, lists and other media objects (after the core they fake for).
#include "core/MeetingCoreFakes.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageThread.h"
#include "ports/ParticipantVideoPort.h"
#include "support/NetPeers.h"
#include "support/WaitUntil.h"
#include "sys/Paths.h"
#include "video/CaptureDevice.h"
#include "video/VideoChannel.h"
#include "video/VideoFormats.h"
#include "video/VideoSource.h"
#include "video/VirtualCamera.h"

namespace {

using namespace std::chrono_literals;

constexpr char kUsers[] = "1001:alice:secret1\n1002:bob:pw2\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");
constexpr char kLanguage[] = "[wsprintf_set]\nOnLine=on\n";

// What the participant's video window offers the core, over a channel whose pictures a worker-thread
// target reads back: the frame counter of each decoded picture.
class TestParticipantVideo final : public ParticipantVideoPort {
public:
    TestParticipantVideo() : channel_(320, 240) {
        thread_.Start("test-video-window");
        window_ = thread_.CreateTarget();
        plat::ui::SetHandler(window_, video::WM_VIDEOFRAME, [this](plat::ui::WPARAM, plat::ui::LPARAM l) {
            const auto* p = reinterpret_cast<const video::VideoPicture*>(l);
            const int64_t n = plat::ReadVirtualFrameCounter(p->pixels, p->width, p->height, 4, p->width * 4);
            std::lock_guard hold(lock_);
            counters_.push_back(n);
            return 1;
        });
        channel_.SetWindow(window_);
        channel_.SetDepth(32);
        channel_.Start();
    }
    ~TestParticipantVideo() override {
        plat::ui::DestroyTarget(window_);
        thread_.Stop();
    }
    plat::ui::Hwnd GetHwnd() const override { return window_; }
    uint32_t GetLastFrameTime() const override { return channel_.LastFrameTime(); }
    void OnVideoPacket(const uint8_t* data, uint32_t length) override { channel_.Push(data, length); }
    std::vector<int64_t> Counters() {
        std::lock_guard hold(lock_);
        return counters_;
    }

private:
    plat::ui::MessageThread thread_;
    plat::ui::Hwnd window_;
    video::VideoChannel channel_;
    std::mutex lock_;
    std::vector<int64_t> counters_;
};

// The server's user records give both the right to send video (the accounts' default rights).
TEST(VideoMeetingNet, TheVirtualCameraOfOneClientIsDecodedAtTheOther) {
    ASSERT_EQ(InstallTestLanguage("lang_test.ini", kLanguage), 0);
    MainUserId = 0;
    PreviousMainUserId = 0;
    CurrentMeetingId = 0;
    MediaMode = kMediaModeLive;
    plat::ui::HeadlessUiPump pump;
    plat::ManualClock serverClock;
    std::string error;
    auto server = confsrv::ConfServer::StartWithUsers(kUsers, {}, &serverClock, &error);
    ASSERT_TRUE(server) << error;

    // Alice: a real video source over the virtual camera, 160 x 120 at 8 frames per second.
    CoreFakeWorld aliceWorld, bobWorld;
    FakeUi aliceUi(aliceWorld), bobUi(bobWorld);
    MeetingCoreParts aliceParts = FakeParts(aliceWorld, aliceUi);
    aliceParts.makeVideoSource = [](CAVDest& sink, const VideoSourceSettings& settings) {
        return std::make_unique<video::CVideoSource>(&sink, settings);
    };
    MeetingCoreParts bobParts = FakeParts(bobWorld, bobUi);
    ClientConfig aliceConfig{plat::DataFolder() / "alice"}, bobConfig{plat::DataFolder() / "bob"};
    for (ClientConfig* c : {&aliceConfig, &bobConfig}) {
        c->tcp_port = server->TcpPort();
        c->udp_port = server->UdpPort();
    }
    aliceConfig.cap_width = 160;
    aliceConfig.cap_height = 120;
    aliceConfig.framerate = 8;
    plat::ManualClock clock;
    auto alice =
        std::make_unique<CMeetingCore>(aliceConfig, std::move(aliceParts), testnet::Loopback(), &clock);
    auto bob = std::make_unique<CMeetingCore>(bobConfig, std::move(bobParts), testnet::Loopback(), &clock);
    ASSERT_TRUE(alice->MeetingState().HasCamera());
    alice->SetRunning(true);
    bob->SetRunning(true);
    ASSERT_EQ(alice->Login(1001, "secret1", kVersion), 0);
    ASSERT_EQ(bob->Login(1002, "pw2", kVersion), 0);
    ASSERT_TRUE(WaitUntil([&] { return alice->MeetingState().loggedIn && bob->MeetingState().loggedIn; }));

    // Bob's window for alice's video is in place before anything is sent.
    TestParticipantVideo aliceAtBob;
    bob->MeetingState().AddUserWindow(1001, &aliceAtBob);

    MeetingPlan plan = MeetingPlan::New();
    plan.SetMode(0);
    plan.SetCodePage(936);
    alice->CreateMeeting(1001, "Room", "", "Video", plan);
    uint32_t meeting = 0;
    // The meeting's id, from the server's answer to the creation.
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& e : server->Traffic().Snapshot())
            if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
                meeting =
                    static_cast<uint32_t>(e.data[8] | e.data[9] << 8 | e.data[10] << 16 | e.data[11] << 24);
        return meeting != 0;
    }));
    ASSERT_TRUE(bob->EnterMeeting(meeting, 1002, ""));
    ASSERT_TRUE(WaitUntil([&] { return bob->MeetingState().GetMeetingId() == meeting; }));
    aliceUi.takeMainPlace = true;  // entering with the main place switches alice's sending on
    ASSERT_TRUE(alice->EnterMeeting(meeting, 1001, ""));
    ASSERT_TRUE(WaitUntil([&] { return alice->IsVideoSending(); }));

    // Frames arrive, decoded, with the camera's counter rising: live and in order.
    ASSERT_TRUE(WaitUntil([&] { return aliceAtBob.Counters().size() >= 12; }, 20s))
        << aliceAtBob.Counters().size() << " pictures";
    const std::vector<int64_t> counters = aliceAtBob.Counters();
    for (int64_t n : counters) EXPECT_GE(n, 0);
    for (size_t i = 1; i < counters.size(); ++i) EXPECT_GT(counters[i], counters[i - 1]);
    // At 8 of the camera's 30 frames per second, each picture is a few camera frames after the last.
    EXPECT_GE(counters.back() - counters.front(), static_cast<int64_t>(counters.size() - 1));
    EXPECT_NE(aliceAtBob.GetLastFrameTime(), 0u);

    alice.reset();
    bob->MeetingState().RemoveUserWindow(1001);
    bob.reset();
}

}  // namespace
