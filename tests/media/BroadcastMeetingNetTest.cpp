// The screen broadcast through the test conference server: one client's meeting core captures the
// display (a known pattern) and sends it as chunks of meeting data; the other client's core routes them
// to its receiving view, whose decoded picture is compared with the pattern.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ConfServer.h"
#include "RemoteScreenView.h"
#include "ScreenSource.h"
#include "meeting/MeetingCore.h"
// The core tests' fakes of the windows, lists and other media objects (after the core they fake for).
#include "core/MeetingCoreFakes.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageThread.h"
#include "support/NetPeers.h"
#include "sys/Paths.h"

// Last: it brings Xlib.
#include "ScreenPattern.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// One account per line as id, name and password; the logins below must match them, as in 1001 with
// "secret1".
constexpr char kUsers[] = "1001:alice:secret1\n1002:bob:pw2\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");
constexpr char kLanguage[] = "[wsprintf_set]\nOnLine=on\n";

// Keeps the newest picture only. The lock lets the test poll Get() while another thread delivers,
// and the returned shared_ptr keeps a picture alive after a newer one replaces it.
class LastPicture final : public broadcast::ScreenPictureSink {
public:
    void OnNewSize(int, int) override {}
    void OnPicture(std::shared_ptr<const broadcast::ScreenPicture> picture) override {
        std::lock_guard hold(lock_);
        last_ = std::move(picture);
    }
    void Hide() override {}
    std::shared_ptr<const broadcast::ScreenPicture> Get() {
        std::lock_guard hold(lock_);
        return last_;
    }

private:
    std::mutex lock_;
    std::shared_ptr<const broadcast::ScreenPicture> last_;
};

TEST(BroadcastMeetingNet, TheDisplayOfOneClientIsShownAtTheOther) {
    screentest::PatternWindow pattern;
    ASSERT_TRUE(pattern.Ok());
    ASSERT_EQ(InstallTestLanguage("lang_test.ini", kLanguage), 0);
    // These globals outlive a single test, so they are set before any core exists; values left by
    // an earlier test would otherwise carry over.
    MainUserId = 0;
    PreviousMainUserId = 0;
    CurrentMeetingId = 0;
    MediaMode = kMediaModeLive;
    plat::ui::HeadlessUiPump pump;
    plat::ManualClock serverClock;
    std::string error;
    auto server = confsrv::ConfServer::StartWithUsers(kUsers, {}, &serverClock, &error);
    ASSERT_TRUE(server) << error;

    CoreFakeWorld aliceWorld, bobWorld;
    FakeUi aliceUi(aliceWorld), bobUi(bobWorld);
    MeetingCoreParts aliceParts = FakeParts(aliceWorld, aliceUi);
    // Only alice gets a real screen source and only bob a real view, so a picture in `shown` can
    // have come only from her side to his.
    aliceParts.makeScreenSource = [](CAVDest& sink) {
        broadcast::ScreenSourceLinks links;
        links.pause = [](uint32_t) {};  // the pause between chunks is the unit test's business
        return std::make_unique<broadcast::CScreenSource>(&sink, std::move(links));
    };
    LastPicture shown;
    MeetingCoreParts bobParts = FakeParts(bobWorld, bobUi);
    bobParts.makeScreenView = [&shown] { return std::make_unique<broadcast::RemoteScreenView>(&shown); };
    ClientConfig aliceConfig{plat::DataFolder() / "alice"}, bobConfig{plat::DataFolder() / "bob"};
    for (ClientConfig* c : {&aliceConfig, &bobConfig}) {
        // The ports come from the running server, so this must follow its start and precede the
        // construction of the cores.
        c->tcp_port = server->TcpPort();
        c->udp_port = server->UdpPort();
    }
    plat::ManualClock clock;
    auto alice =
        std::make_unique<CMeetingCore>(aliceConfig, std::move(aliceParts), testnet::Loopback(), &clock);
    auto bob = std::make_unique<CMeetingCore>(bobConfig, std::move(bobParts), testnet::Loopback(), &clock);
    alice->SetRunning(true);
    bob->SetRunning(true);
    ASSERT_EQ(alice->Login(1001, "secret1", kVersion), 0);
    ASSERT_EQ(bob->Login(1002, "pw2", kVersion), 0);
    // A return of 0 from Login is not taken as being logged in; the test goes on once both states
    // say so.
    ASSERT_TRUE(WaitUntil([&] { return alice->MeetingState().loggedIn && bob->MeetingState().loggedIn; }));

    MeetingPlan plan = MeetingPlan::New();
    plan.SetMode(0);
    plan.SetCodePage(936);
    alice->CreateMeeting(1001, "Room", "", "Screen", plan);
    uint32_t meeting = 0;
    // The id of the new meeting is read from the server's recorded traffic, in a channel 1 message
    // to a client. 1002 is a message code here, not bob's user id. Bytes 8 to 11 hold the id, low
    // byte first: 39 05 00 00 in hex gives 0x0539, or 1337. Zero means that the message has not
    // appeared yet.
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& e : server->Traffic().Snapshot())
            if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
                meeting =
                    static_cast<uint32_t>(e.data[8] | e.data[9] << 8 | e.data[10] << 16 | e.data[11] << 24);
        return meeting != 0;
    }));
    ASSERT_TRUE(bob->EnterMeeting(meeting, 1002, ""));
    ASSERT_TRUE(WaitUntil([&] { return bob->MeetingState().GetMeetingId() == meeting; }));
    ASSERT_TRUE(alice->EnterMeeting(meeting, 1001, ""));
    ASSERT_TRUE(WaitUntil([&] { return alice->MeetingState().GetMeetingId() == meeting; }));

    // Both clients have entered by now, so bob's core already has the meeting when the first chunk
    // is sent.
    alice->SetScreenBroadcast(false, plat::ui::Hwnd{});
    ASSERT_TRUE(WaitUntil([&] { return shown.Get() != nullptr; }, 30s));
    const auto picture = shown.Get();
    EXPECT_EQ(picture->width, broadcast::CodedWidth(pattern.Width()));
    // With a peak of 255, 30 dB allows a mean squared error of about 65 per colour value, which
    // leaves room for coding loss.
    const double psnr = screentest::Psnr(*picture, pattern.Width(), pattern.Height());
    std::printf("PSNR of the picture shown at the other client: %.2f dB\n", psnr);
    EXPECT_GT(psnr, 30.0);

    // The cores hold pointers to the clock and reach the fakes and `shown`, so they go while all
    // of these still exist.
    alice.reset();
    bob.reset();
}

}  // namespace
