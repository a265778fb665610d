// Three clients in a meeting through the test conference server, in one process under Xvfb: bob opens
// video windows for alice and carol on his speaker page; their virtual cameras are coded, sent, decoded
// and shown, read back from the screen by the pattern's frame counter; the grid re-lays out when the
// second window opens; alice's window zooms, floats and docks back while live; both go full screen and
// come back with Esc, their pictures filling their cells (also run on a 1920 x 1080 screen). Bob, holding
// the main place, steers alice's camera (her core carries it out on her camera object) and asks her for
// another video size (her main window gets the request).
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "ConfServer.h"
#include "VideoWindowTestSupport.h"
#include "meeting/MeetingCore.h"
// The core tests' fakes of the windows, lists and other media objects (after the core they fake for).
#include "camera_ui/HoldButton.h"
#include "camera_ui/WatchControlDlg.h"
#include "core/FakeCamera.h"
#include "core/MeetingCoreFakes.h"
#include "meeting/MeetingGlobals.h"
#include "protocol/CoreMessages.h"
#include "support/NetPeers.h"
#include "support/RecordingTarget.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"
#include "video/VideoSource.h"
#include "videowin/MainVideoDialog.h"
#include "videowin/RemoteTune.h"
#include "videowin/VideoWindows.h"
#include "videowin/VideosDlg.h"

namespace {

using namespace std::chrono_literals;

constexpr char kUsers[] = "2001:alice:pw1\n2002:bob:pw2\n2003:carol:pw3\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");
constexpr char kLanguage[] = "[wsprintf_set]\nOnLine=on\n[others]\nLocalVideo=Local video\n";

// A participant's window that only takes packets: alice and carol view each other, so that neither asks
// the other to stop sending.
class ViewingWindow final : public ParticipantVideoPort {
public:
    plat::ui::Hwnd GetHwnd() const override { return {}; }
    uint32_t GetLastFrameTime() const override { return 0; }
};

struct Client {
    CoreFakeWorld world;
    FakeUi ui{world};
    std::unique_ptr<ClientConfig> config;
    std::unique_ptr<CMeetingCore> core;
};

bool RunUntil(const std::function<bool()>& done, int ms = 20000) {
    return uitest::RunUiUntil(done, ms);
}

// Whether the camera pattern covers the rectangle of the shot up to its edges: its colour ramp runs from
// blue at the left to red at the right. Empty when it does, else the points that do not show it.
std::string PictureFills(const wxImage& shot, const wxRect& r) {
    std::string wrong;
    if (!wxRect(0, 0, shot.GetWidth(), shot.GetHeight()).Contains(r)) return "outside the shot";
    const wxPoint points[] = {{r.x + 8, r.y + r.height / 2},
                              {r.x + 8, r.GetBottom() - 8},
                              {r.GetRight() - 8, r.y + r.height / 2},
                              {r.GetRight() - 8, r.GetBottom() - 8}};
    for (const wxPoint& p : points) {
        const int red = shot.GetRed(p.x, p.y), green = shot.GetGreen(p.x, p.y), blue = shot.GetBlue(p.x, p.y);
        const bool rightSide = p.x > r.x + r.width / 2;
        if (!(rightSide ? red > 150 : (blue > 120 && red < 100)))
            wrong += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")=" + std::to_string(red) +
                     "/" + std::to_string(green) + "/" + std::to_string(blue);
    }
    return wrong;
}

TEST(VideoWindowsMeeting, ThreeClientsWindowsPicturesLayoutAndCameraControl) {
    ASSERT_EQ(InstallTestLanguage("lang_vwmeeting.ini", kLanguage), 0);
    MainUserId = 0;
    PreviousMainUserId = 0;
    CurrentMeetingId = 0;
    MediaMode = kMediaModeLive;
    plat::ManualClock serverClock;
    std::string error;
    auto server = confsrv::ConfServer::StartWithUsers(kUsers, {}, &serverClock, &error);
    ASSERT_TRUE(server) << error;

    const char* names[] = {"alice", "bob", "carol"};
    Client clients[3];
    FakeCamera aliceCamera;
    plat::ui::RecordingTarget aliceMain;
    plat::ManualClock clock;
    for (int i = 0; i < 3; ++i) {
        Client& c = clients[i];
        MeetingCoreParts parts = FakeParts(c.world, c.ui);
        if (i != 1) {  // alice and carol send their virtual cameras at 160 x 120
            parts.makeVideoSource = [](CAVDest& sink, const VideoSourceSettings& settings) {
                return std::make_unique<video::CVideoSource>(&sink, settings);
            };
        }
        if (i == 0) {
            parts.camera = {&aliceCamera, [] { return true; }, "PELCO-D", nullptr};
            parts.mainWindow = aliceMain.Handle();
        }
        c.config = std::make_unique<ClientConfig>(plat::DataFolder() / names[i]);
        c.config->tcp_port = server->TcpPort();
        c.config->udp_port = server->UdpPort();
        c.config->cap_width = 160;
        c.config->cap_height = 120;
        c.config->framerate = 8;
        c.core = std::make_unique<CMeetingCore>(*c.config, std::move(parts), testnet::Loopback(), &clock);
        c.core->SetRunning(true);
    }
    CMeetingCore& alice = *clients[0].core;
    CMeetingCore& bob = *clients[1].core;
    CMeetingCore& carol = *clients[2].core;
    ASSERT_EQ(alice.Login(2001, "pw1", kVersion), 0);
    ASSERT_EQ(bob.Login(2002, "pw2", kVersion), 0);
    ASSERT_EQ(carol.Login(2003, "pw3", kVersion), 0);
    ASSERT_TRUE(RunUntil([&] {
        return alice.MeetingState().loggedIn && bob.MeetingState().loggedIn && carol.MeetingState().loggedIn;
    }));

    MeetingPlan plan = MeetingPlan::New();
    plan.SetMode(0);
    plan.SetCodePage(936);
    alice.CreateMeeting(2001, "Room", "", "Video", plan);
    uint32_t meeting = 0;
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& e : server->Traffic().Snapshot())
            if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.channel == 1 && e.Code() == 1002)
                meeting =
                    static_cast<uint32_t>(e.data[8] | e.data[9] << 8 | e.data[10] << 16 | e.data[11] << 24);
        return meeting != 0;
    }));
    ASSERT_TRUE(alice.EnterMeeting(meeting, 2001, ""));
    clients[1].ui.takeMainPlace = true;  // bob holds the main place: he may steer cameras
    ASSERT_TRUE(bob.EnterMeeting(meeting, 2002, ""));
    ASSERT_TRUE(RunUntil([&] {
        return alice.MeetingState().GetMeetingId() == meeting &&
               bob.MeetingState().GetMeetingId() == meeting && MainUserId.load() == 2002;
    }));

    ViewingWindow carolAtAlice, aliceAtCarol;
    alice.MeetingState().AddUserWindow(2003, &carolAtAlice);
    carol.MeetingState().AddUserWindow(2001, &aliceAtCarol);

    // Bob's speaker page.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bob", wxPoint(0, 0), wxSize(640, 516));
    auto* page = new wxPanel(frame, 235, wxPoint(0, 0), wxSize(640, 516));
    frame->SetClientSize(640, 516);
    frame->Show();
    // Bob's "dx_draw" setting (on by default) picks the stretching drawer for his windows.
    ASSERT_EQ(clients[1].config->dx_draw, 1);
    CVideoWindows windows([&bob]() -> CMeetingCore* { return &bob; },
                          [&clients] { return clients[1].config->dx_draw != 0; });
    windows.SetSpeakerPage(page);
    RunUntil([] { return false; }, 200);

    // Alice's window: one window fills the page; its video is asked for with the video switch.
    CSmallVideo* aliceWindow = windows.OpenUserVideo(2001, "alice", 0);
    ASSERT_NE(aliceWindow, nullptr);
    EXPECT_EQ(windows.OpenUserVideo(2001, "alice", 0), nullptr);  // one window per user
    EXPECT_EQ(aliceWindow->GetRect(), wxRect(0, 0, 640, 498));
    aliceWindow->OnCommand(CSmallVideo::IDC_STOPVIDEO);
    aliceWindow->OnCommand(CSmallVideo::IDC_STOPVIDEO);
    ASSERT_TRUE(RunUntil([&] { return alice.IsVideoSending(); }));

    // Carol joins: a second window, and the grid re-lays out in cells of 320 x 258.
    ASSERT_TRUE(carol.EnterMeeting(meeting, 2003, ""));
    ASSERT_TRUE(RunUntil([&] { return carol.MeetingState().GetMeetingId() == meeting; }));
    CSmallVideo* carolWindow = windows.OpenUserVideo(2003, "carol", 0);
    ASSERT_NE(carolWindow, nullptr);
    carolWindow->OnCommand(CSmallVideo::IDC_STOPVIDEO);
    carolWindow->OnCommand(CSmallVideo::IDC_STOPVIDEO);
    EXPECT_EQ(aliceWindow->GetRect(), wxRect(0, 0, 320, 258));
    EXPECT_EQ(carolWindow->GetRect(), wxRect(320, 0, 320, 258));
    EXPECT_EQ(bob.MeetingState().GetWindowCount(), 2);

    // Both decoded pictures on the screen: the counters of two live cameras, rising.
    int64_t first[2] = {-1, -1}, later[2] = {-1, -1};
    wxImage shot;
    ASSERT_TRUE(RunUntil([&] {
        shot = vwtest::Grab(*page);
        first[0] = vwtest::CounterAt(shot, 0, 0);
        first[1] = vwtest::CounterAt(shot, 320, 0);
        // A cell band that is not yet a picture reads as all ones.
        return first[0] > 0 && first[1] > 0 && first[0] < 0xFFFF && first[1] < 0xFFFF;
    })) << first[0]
        << " " << first[1];
    shot.SaveFile((plat::DataFolder() / "meeting-speaker-page.png").string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(RunUntil([&] {
        shot = vwtest::Grab(*page);
        later[0] = vwtest::CounterAt(shot, 0, 0);
        later[1] = vwtest::CounterAt(shot, 320, 0);
        return later[0] > first[0] && later[1] > first[1];
    })) << first[0]
        << " " << first[1] << " then " << later[0] << " " << later[1];

    // Zoom, float and dock back while the video runs.
    aliceWindow->OnCommand(CSmallVideo::IDC_FULLSCREEN);
    EXPECT_TRUE(aliceWindow->IsZoomed());
    RunUntil([] { return false; }, 500);
    // The zoomed picture fills its place, also where that is larger than 1280 x 1024 (on a screen taller
    // than 1024 pixels).
    const videowin::Rect place = aliceWindow->DisplayRect();
    const wxRect zoomed(place.x, place.y, place.w, place.h);
    if (wxGetDisplaySize().y > 1024) {
        EXPECT_GT(zoomed.height, 1024) << "a tall screen gives a tall picture";
    }
    EXPECT_TRUE(RunUntil([&] { return PictureFills(vwtest::Grab(*aliceWindow), zoomed).empty(); }))
        << PictureFills(vwtest::Grab(*aliceWindow), zoomed);
    vwtest::Grab(*aliceWindow)
        .SaveFile((plat::DataFolder() / "meeting-zoomed.png").string(), wxBITMAP_TYPE_PNG);
    aliceWindow->OnCommand(CSmallVideo::IDC_FULLSCREEN);
    EXPECT_EQ(aliceWindow->GetRect(), wxRect(0, 0, 320, 258));
    aliceWindow->OnCommand(CSmallVideo::ID_FLOAT);
    EXPECT_TRUE(aliceWindow->IsFloating());
    EXPECT_TRUE(RunUntil([&] { return vwtest::CounterAt(vwtest::Grab(*aliceWindow), 0, 0) > later[0]; }));
    aliceWindow->OnCommand(CSmallVideo::ID_FLOAT);
    EXPECT_EQ(aliceWindow->GetParent(), page);
    EXPECT_EQ(aliceWindow->GetRect(), wxRect(0, 0, 320, 258));

    // Full screen: both live windows go into the main video dialog, shown without their control strips;
    // Esc pressed in a picture leaves, and both come back to the speaker page with their channels pointed at
    // them, their pictures rising again.
    bool fullScreen = false;
    windows.CreateMainVideoDialog(frame);
    windows.SetFullScreenLinks([&] { return fullScreen; },
                               [&] {
                                   fullScreen = false;
                                   windows.LeaveFullScreen();
                               });
    ASSERT_TRUE(windows.EnterFullScreen(bob.MeetingState(), false));
    fullScreen = true;
    CMainVideoDialog* dialog = windows.MainVideoDialog();
    for (CSmallVideo* w : {aliceWindow, carolWindow}) {
        EXPECT_EQ(w->GetParent(), dialog);
        EXPECT_EQ(w->DisplayMode(), 2);
        EXPECT_FALSE(w->ControlsShown());
    }
    EXPECT_EQ(aliceWindow->GetSize(), carolWindow->GetSize());
    EXPECT_GT(aliceWindow->GetSize().x, 320) << "a grid of two over the whole screen";
    const wxRect cell = aliceWindow->GetRect();
    const wxImage before = vwtest::Grab(*dialog).GetSubImage(cell);
    EXPECT_TRUE(RunUntil([&] {
        const wxImage now = vwtest::Grab(*dialog).GetSubImage(cell);
        return memcmp(now.GetData(), before.GetData(), static_cast<size_t>(cell.width) * cell.height * 3) !=
               0;
    })) << "alice's picture runs in full screen";
    // Both pictures fill their cells.
    EXPECT_TRUE(RunUntil([&] {
        const wxImage shot = vwtest::Grab(*dialog);
        return PictureFills(shot, aliceWindow->GetRect()).empty() &&
               PictureFills(shot, carolWindow->GetRect()).empty();
    })) << PictureFills(vwtest::Grab(*dialog), aliceWindow->GetRect())
        << "; " << PictureFills(vwtest::Grab(*dialog), carolWindow->GetRect());
    vwtest::Grab(*dialog).SaveFile((plat::DataFolder() / "meeting-full-screen.png").string(),
                                   wxBITMAP_TYPE_PNG);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(aliceWindow);
    aliceWindow->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(fullScreen);
    EXPECT_FALSE(dialog->IsShown());
    for (CSmallVideo* w : {aliceWindow, carolWindow}) {
        EXPECT_EQ(w->GetParent(), page);
        EXPECT_EQ(w->DisplayMode(), 0);
        EXPECT_TRUE(w->ControlsShown());
    }
    EXPECT_EQ(aliceWindow->GetRect(), wxRect(0, 0, 320, 258));
    EXPECT_EQ(carolWindow->GetRect(), wxRect(320, 0, 320, 258));
    shot = vwtest::Grab(*page);
    const int64_t back[2] = {vwtest::CounterAt(shot, 0, 0), vwtest::CounterAt(shot, 320, 0)};
    EXPECT_TRUE(RunUntil([&] {
        shot = vwtest::Grab(*page);
        return vwtest::CounterAt(shot, 0, 0) > std::max(back[0], later[0]) &&
               vwtest::CounterAt(shot, 320, 0) > std::max(back[1], later[1]);
    }));

    // Bob steers alice's camera from his console: her core carries it out on her camera object. The
    // main place's holder and the current meeting are one value per process, which the three clients of
    // this process share.
    MainUserId = 2002;
    CurrentMeetingId = meeting;
    CWatchControlDlg::Links links;
    links.ownUserId = [&bob] { return bob.MeetingState().GetOwnUserId(); };
    links.execute = [&bob](const void* r, int n) { bob.ExecuteCameraCommand(r, n); };
    links.send = [&bob](const void* r, int n) { bob.SendCameraCommand(r, n); };
    auto* console = new CWatchControlDlg(frame, std::move(links));
    console->SetTarget(2001);
    console->Button(CWatchControlDlg::IDC_U)->Press();
    console->Button(CWatchControlDlg::IDC_U)->Release();
    console->RecordPosition();
    EXPECT_EQ(aliceCamera.WaitFor("TiltUpStart()", 1), 1u);
    EXPECT_EQ(aliceCamera.WaitFor("TiltUpStop()", 1), 1u);
    EXPECT_EQ(aliceCamera.WaitFor("SavePreset(1)", 1), 1u);
    console->Destroy();

    // Bob asks alice for 320 x 240: her main window gets the 96-byte request.
    {
        CRemoteTune tune(frame, [&bob](uint32_t target, const RemoteTuneRequest& request) {
            const auto bytes = request.ToBytes();
            bob.SendPrivateData(RemoteTuneRequest::kPrivateCode, 2002, bob.MeetingState().GetMeetingId(),
                                target, RemoteTuneRequest::kSize, bytes.data());
        });
        tune.target = 2001;
        tune.SizeChosen("320x240");
        tune.Accept();
    }
    ASSERT_TRUE(RunUntil([&] { return !aliceMain.RecordsOf(WM_REMOTETUNE).empty(); }));
    const auto tuneRecord = aliceMain.RecordsOf(WM_REMOTETUNE).front();
    const auto* bytes = static_cast<const uint8_t*>(tuneRecord.payload.get());
    const auto request = RemoteTuneRequest::Read(bytes, RemoteTuneRequest::kSize);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->width, 320u);
    EXPECT_EQ(request->height, 240u);
    EXPECT_EQ(request->frameRate, 6u);

    // Closing a window takes it out of bob's map and asks the sender to stop.
    carolWindow->Close();
    EXPECT_EQ(bob.MeetingState().GetWindowCount(), 1);
    EXPECT_TRUE(RunUntil([&] { return !carol.IsVideoSending(); }));
    EXPECT_EQ(aliceWindow->GetRect(), wxRect(0, 0, 640, 498));

    // The speaker page destroyed with alice's window still open (as when the main window goes during a
    // meeting): the window leaves bob's map as it goes, and the mixer's next turns reach no freed media.
    page->Destroy();
    EXPECT_EQ(bob.MeetingState().GetWindowCount(), 0);
    for (int i = 0; i < 10; ++i) bob.MixForPlayout();

    alice.MeetingState().RemoveUserWindow(2003);
    carol.MeetingState().RemoveUserWindow(2001);
    for (Client& c : clients) c.core.reset();
    frame->Destroy();
    RunUntil([] { return false; }, 100);
}

}  // namespace
