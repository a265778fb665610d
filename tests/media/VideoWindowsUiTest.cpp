// The participant video window and its hosts under Xvfb: a camera picture in the window, the volume
// and level bar, the audio and video switches and closing (with the core's side faked), zoom, float and
// docking back, the speaker page's grid and focus layouts, the full-screen dialog's menu state, and the
// remote tune and media quality dialogs; screenshots of each.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/slider.h>

#include <memory>
#include <string>
#include <vector>

#include "VideoWindowTestSupport.h"
#include "base/LangText.h"
#include "controls/IconButton.h"
#include "core/MeetingCoreFakes.h"
#include "display/DrawDisp.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"
#include "videowin/MainVideoDialog.h"
#include "videowin/MediaQualityDlg.h"
#include "videowin/RemoteTune.h"
#include "videowin/SmallVideo.h"
#include "videowin/VideoTab.h"
#include "videowin/VideosDlg.h"
#include "videowin/VolumeSlider.h"

namespace {

// Installed by SetUp before a test makes a window. Two of the values are also asserted on:
// LocalVideo is the text of the video tab's page, and the Title under RemoteVideoQuility is the
// title of the remote tune dialog, so changing either here means changing the test that expects
// it.
constexpr char kLanguage[] =
    "[UserTip]\nFullScreen=Full screen\nRoomOut=Larger\nRoomIn=Smaller\nClose=Close\nStopVideo=Stop video\n"
    "StartVideo=Start video\nStopAudio=Mute\nStartAudio=Unmute\nVolControl=Volume\n"
    "[others]\nLocalVideo=Local video\nMainSpeaker=Speaker\n"
    "[RemoteVideoQuility]\nTitle=Remote video\nResolution=Size\nDynamicEffect=Frame "
    "rate\nVideoQuility=Quality\n"
    "OK=OK\nCancel=Cancel\n"
    "[video_quality_set]\nVideoQuality=Quality\nDynamicEffect=Frame rate\nSure=OK\nCancel=Cancel\n"
    "[VideoMenu]\nMainPlaceView=Main place\nTiledView=Tiled\nShowLocal=Local video\nMuteUser=Mute\n"
    "LeaveFullScreen=Leave full screen\n";

// The result of SaveFile is not looked at, so a picture that cannot be written does not fail a
// test.
void Save(const wxImage& image, const std::string& name) {
    image.SaveFile((plat::DataFolder() / (name + ".png")).string(), wxBITMAP_TYPE_PNG);
}

// The condition is never true, so the event loop runs for the full time. Used where there is no
// state to wait for, such as before a screenshot.
void Settle(int ms = 200) {
    uitest::RunUiUntil([] { return false; }, ms);
}

// What a window asked of the program around it.
struct Recorded {
    // One log for several links, so a test can check the order in which different links were
    // called and not just that they were. An entry is the verb, the kind or command number, then
    // the user, as in "stop 3 2001".
    std::vector<std::string> calls;
    // An input, not a record: a test sets it, and both the windows' link and the speaker page's
    // predicate read it when they are called.
    bool fullScreen = false;
    // The window passed as focus, null for a plain layout. Kept apart from the call log so that
    // layouts do not disturb the exact comparisons made on that log.
    std::vector<CSmallVideo*> relayouts;
    // Kept for comparing addresses and not to be dereferenced: the window that owned the port may
    // be gone when a test looks.
    std::vector<const ParticipantVideoPort*> unmapped;
};

// The record is shared with the links: windows left to the frame's deferred destruction still reach it.
SmallVideoLinks RecordingLinks(const std::shared_ptr<Recorded>& shared) {
    SmallVideoLinks links;
    Recorded& r = *shared;
    // The switches in the tests below show the kinds: 3 goes with the audio switch and 2 with the
    // video switch.
    links.requestMedia = [&r](uint32_t user, uint32_t kind, bool start) {
        r.calls.push_back((start ? "start " : "stop ") + std::to_string(kind) + " " + std::to_string(user));
    };
    links.floorCommand = [&r](uint32_t command, uint32_t user) {
        r.calls.push_back("floor " + std::to_string(command) + " " + std::to_string(user));
    };
    // This lambda's copy of the pointer is what keeps the record alive after the fixture has gone.
    // The other links hold a bare reference to the same record, so they depend on this capture
    // staying here and on the links being kept together.
    links.removeFromState = [&r, shared](uint32_t user, const ParticipantVideoPort* media) {
        r.calls.push_back("unmap " + std::to_string(user));
        r.unmapped.push_back(media);
    };
    links.removeFromLayout = [&r](CSmallVideo*) { r.calls.push_back("unlayout"); };
    links.relayout = [&r](CSmallVideo* focus) { r.relayouts.push_back(focus); };
    links.fullScreen = [&r] { return r.fullScreen; };
    links.windowClosed = [&r] { r.calls.push_back("closed"); };
    return links;
}

// Gives a test a shown page of 640 x 516 and video windows whose links write to a record instead
// of reaching a meeting core. The test framework builds a new fixture for each test, so a record
// starts empty. Nothing lays the windows out by itself, since the relayout link just notes the
// request; a test that needs a layout makes a speaker page of its own.
class VideoWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InstallTestLanguage("lang_video.ini", kLanguage), 0);
        frame_ = new wxFrame(nullptr, wxID_ANY, "videos", wxPoint(0, 0), wxSize(660, 560));
        page_ = new wxPanel(frame_, 235, wxPoint(0, 0), wxSize(640, 516));
        // The frame stretches its single child over its client area, so this is what fixes the
        // page at 640 x 516 whatever borders the window manager adds. The expected rectangles
        // depend on it: 516 is two rows of 258.
        frame_->SetClientSize(640, 516);
        frame_->Show();
        Settle();
    }
    // A frame is destroyed later, from the event loop, and takes the page and its windows along.
    // They can therefore outlive the fixture object.
    void TearDown() override { frame_->Destroy(); }
    // The page owns the window, so a test does not delete it. The size passed is that of the
    // picture; the window comes out 18 pixels higher for the control strip, 320 x 258. User 0
    // makes a window without a user.
    CSmallVideo* Make(uint32_t user, const char* name) {
        auto* w = new CSmallVideo(320, 240, page_, RecordingLinks(shared_));
        w->Open(user);
        w->SetUserName(name);
        return w;
    }
    wxFrame* frame_ = nullptr;
    wxPanel* page_ = nullptr;
    std::shared_ptr<Recorded> shared_ = std::make_shared<Recorded>();
    // Bound to what shared_ points at, so it has to stay declared after shared_.
    Recorded& recorded_ = *shared_;
};

TEST_F(VideoWindowFixture, ACameraPictureAndTheControlStrip) {
    CSmallVideo* w = Make(2001, "alice");
    w->Move(0, 0);
    EXPECT_EQ(w->GetSize(), wxSize(320, 258));
    EXPECT_EQ(w->DisplayRect(), (videowin::Rect{0, 0, 320, 240}));
    // The number is drawn into the picture and read back from the screen below, which proves that
    // this very picture was shown.
    ASSERT_TRUE(vwtest::SendCameraPicture(w->Handle(), 321));
    wxImage shot;
    EXPECT_TRUE(uitest::RunUiUntil([&] {
        shot = vwtest::Grab(*w);
        return vwtest::CounterAt(shot, 0, 0) == 321;
    }));
    // The level bar moves once every ten blocks: full level reads 150 on the 0..150 slider.
    std::vector<int16_t> block(160);
    // Alternating signs keep the magnitude at 16000 for every sample while the block averages
    // zero.
    for (size_t i = 0; i < block.size(); ++i) block[i] = i % 2 ? 16000 : -16000;
    for (int i = 0; i < 10; ++i) {
        // A fresh copy for each call, so that the ten blocks are equal even if the callee writes
        // to its buffer.
        std::vector<int16_t> b = block;
        w->Media().OnAudioLevel(b.data(), 160);
    }
    EXPECT_TRUE(uitest::RunUiUntil([&] { return w->Slider()->GetSelEnd() == 150; }));
    // The strip: dark background bitmap under the buttons, the name at the left.
    Settle(300);
    shot = vwtest::Grab(*w);
    // The strip is 320 x 18 = 5760 pixels; more than 3200 of them, ten rows' worth, have to be
    // dark. The rest is left for the buttons and the name.
    EXPECT_GT(uitest::DarkPixels(shot, wxRect(0, 240, 320, 18), 300), 320 * 10);
    EXPECT_EQ(w->Button(CSmallVideo::IDC_STOPAUDIO)->ShownImage(), 11);
    Save(shot, "small-video");
    // Hidden controls give the picture the whole window.
    w->ShowControls(false);
    // The window is still 258 high, but its width of 320 limits a 4:3 picture to 240, so the
    // picture is centred: (258 - 240) / 2 = 9. At a height of 240 the margin is gone.
    EXPECT_EQ(w->DisplayRect(), (videowin::Rect{0, 9, 320, 240}));
    w->SetSize(320, 240);
    EXPECT_EQ(w->DisplayRect(), (videowin::Rect{0, 0, 320, 240}));
    w->ShowControls(true);
}

TEST_F(VideoWindowFixture, SwitchesAskTheUserAndCloseTakesTheWindowOutFirst) {
    CSmallVideo* w = Make(2001, "alice");
    w->OnCommand(CSmallVideo::IDC_STOPAUDIO);
    EXPECT_TRUE(w->Media().AudioMuted());
    EXPECT_EQ(w->Button(CSmallVideo::IDC_STOPAUDIO)->ShownImage(), 13);
    // The core's audio state message unmutes without a floor command.
    plat::ui::PostMessage(w->Handle(), 11035, 1, 0);
    EXPECT_TRUE(uitest::RunUiUntil([&] { return !w->Media().AudioMuted(); }));
    w->OnCommand(CSmallVideo::IDC_STOPVIDEO);
    EXPECT_FALSE(w->Media().VideoOn());
    EXPECT_EQ(w->Media().PushVideo(reinterpret_cast<const uint8_t*>("x"), 1), 0);  // taken, not decoded
    // The first two entries come from the mute command, the third from the posted message, which
    // adds no floor entry, and the last from the video switch.
    EXPECT_EQ(recorded_.calls,
              (std::vector<std::string>{"stop 3 2001", "floor 6011 2001", "start 3 2001", "stop 2 2001"}));
    recorded_.calls.clear();
    bool destroyed = false;
    w->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        // Destroy events travel up from child windows, so those of the strip's buttons arrive here
        // too. The check picks out the window's own.
        if (e.GetEventObject() == w) destroyed = true;
        e.Skip();
    });
    plat::ui::PostMessage(w->Handle(), plat::ui::WM_CLOSE, 0, 0);
    EXPECT_TRUE(uitest::RunUiUntil([&] { return destroyed; }));
    // The order matters: media is stopped, then the window leaves the layout and the state map,
    // and the floor command comes last. Video is stopped again although the switch had already
    // turned it off.
    EXPECT_EQ(recorded_.calls, (std::vector<std::string>{"closed", "stop 2 2001", "stop 3 2001", "unlayout",
                                                         "unmap 2001", "floor 6004 2001"}));
    // A window without a user is only hidden, to be used again; it takes no packets.
    recorded_.calls.clear();
    CSmallVideo* spare = Make(0, "");
    // Without a user a packet is refused with -1, unlike the 0 above for a user whose video is
    // switched off.
    EXPECT_EQ(spare->Media().PushAudio(reinterpret_cast<const uint8_t*>("x"), 1), -1);
    spare->Close();
    Settle(50);
    EXPECT_FALSE(spare->IsShown());
    EXPECT_EQ(recorded_.calls, (std::vector<std::string>{"closed"}));
}

TEST_F(VideoWindowFixture, AWindowDestroyedWithItsPageLeavesTheMap) {
    CSmallVideo* window = Make(2001, "alice");
    const ParticipantVideoPort* media = &window->Media();
    // Children are deleted at once here, with no close message and no turn of the event loop. The
    // record therefore holds the unmapping alone, without the stop requests or floor command of a
    // normal close.
    page_->DestroyChildren();  // as when the main window goes during a meeting
    EXPECT_EQ(recorded_.calls, (std::vector<std::string>{"unmap 2001"}));
    EXPECT_EQ(recorded_.unmapped, (std::vector<const ParticipantVideoPort*>{media}));
}

TEST_F(VideoWindowFixture, ZoomFloatAndDockBack) {
    CSmallVideo* w = Make(2001, "alice");
    // An origin other than (0, 0), so that coming back from the zoom shows whether the old place
    // was restored.
    w->Move(10, 20);
    ASSERT_TRUE(vwtest::SendCameraPicture(w->Handle(), 77));
    w->OnCommand(CSmallVideo::IDC_FULLSCREEN);
    ASSERT_TRUE(w->IsZoomed());
    ASSERT_NE(w->HostFrame(), nullptr);
    EXPECT_EQ(w->GetParent(), w->HostFrame());
    const wxRect screen = wxDisplay(0u).GetGeometry();
    Settle(300);
    EXPECT_EQ(w->GetSize(), screen.GetSize());
    EXPECT_EQ(w->Button(CSmallVideo::IDC_FULLSCREEN)->ShownImage(), 16);
    // The picture fills the screen at 4:3: its far corner shows the pattern, not the black around it.
    const videowin::Rect picture = w->DisplayRect();
    // 4:3 inside the screen: as wide as the screen, or as high where the screen is wider than 4:3.
    EXPECT_EQ(picture.w * 3, picture.h * 4);
    EXPECT_GE(picture.w, screen.width * 9 / 10) << picture.w << "x" << picture.h;
    ASSERT_TRUE(vwtest::SendCameraPicture(w->Handle(), 79));
    EXPECT_TRUE(uitest::RunUiUntil([&] {
        const wxImage shot = vwtest::Grab(*w);
        // A point 20 pixels inside the picture's bottom right corner. Black would sum to about 0
        // over the three channels, so a sum above 150 means the scaled picture reaches that far.
        const int x = picture.x + picture.w - 20, y = picture.y + picture.h - 20;
        return shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) > 150;
    }));
    Save(vwtest::Grab(*w), "small-video-zoomed");
    // Floating is refused while zoomed; a size command leaves the zoom first.
    w->OnCommand(CSmallVideo::ID_FLOAT);
    EXPECT_FALSE(w->IsFloating());
    w->OnCommand(CSmallVideo::ID_SIZE_SMALL);
    EXPECT_FALSE(w->IsZoomed());
    EXPECT_EQ(w->GetParent(), page_);
    // Back at the place held before the zoom, with the small size: 160 x 120 and the strip of 18
    // makes 138.
    EXPECT_EQ(w->GetRect(), wxRect(10, 20, 160, 138));
    w->OnCommand(CSmallVideo::ID_SIZE_MEDIUM);
    EXPECT_EQ(w->GetSize(), wxSize(320, 258));

    // Float: a frame of its own at the same place; zoom does nothing; docking back lays the page out.
    const wxPoint before = w->GetScreenPosition();
    w->OnCommand(CSmallVideo::ID_FLOAT);
    ASSERT_TRUE(w->IsFloating());
    wxFrame* host = w->HostFrame();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->HasFlag(wxSTAY_ON_TOP));
    Settle(300);
    EXPECT_EQ(w->GetScreenPosition(), before);
    w->OnCommand(CSmallVideo::IDC_FULLSCREEN);
    EXPECT_FALSE(w->IsZoomed());
    host->Move(400, 300);
    Settle(300);
    ASSERT_TRUE(vwtest::SendCameraPicture(w->Handle(), 78));
    EXPECT_TRUE(uitest::RunUiUntil([&] { return vwtest::CounterAt(vwtest::Grab(*w), 0, 0) == 78; }));
    Save(vwtest::Grab(*w), "small-video-floating");
    w->OnCommand(CSmallVideo::ID_FLOAT);
    EXPECT_FALSE(w->IsFloating());
    EXPECT_EQ(w->GetParent(), page_);
    EXPECT_EQ(w->HostFrame(), nullptr);
    // A single request in the whole test so far: zooming, the size commands and floating asked for
    // no layout, and docking back did, with no focus.
    ASSERT_EQ(recorded_.relayouts.size(), 1u);
    EXPECT_EQ(recorded_.relayouts[0], nullptr);
    // Not in full-screen mode only.
    recorded_.fullScreen = true;
    // The first command floats the window and the second docks it. In full-screen mode the count
    // stays at one.
    w->OnCommand(CSmallVideo::ID_FLOAT);
    w->OnCommand(CSmallVideo::ID_FLOAT);
    EXPECT_EQ(recorded_.relayouts.size(), 1u);
}

TEST_F(VideoWindowFixture, TheSpeakerPageLaysOutAGridAndAFocus) {
    // The predicate reads the flag on each call, so the test can switch full-screen mode on and
    // off during the run.
    CVideosDlg speakers(page_, [this] { return recorded_.fullScreen; });
    std::vector<CSmallVideo*> windows;
    const char* names[] = {"alice", "bob", "carol", "dave"};
    for (uint32_t i = 0; i < 3; ++i) {
        windows.push_back(Make(2001 + i, names[i]));
        speakers.AddVideo(windows.back());
    }
    // Three windows in 640 x 516: cells of 320 x 258, two in a row.
    EXPECT_EQ(windows[2]->GetRect(), wxRect(0, 258, 320, 258));
    windows.push_back(Make(2004, names[3]));
    speakers.AddVideo(windows.back());
    const wxRect grid[] = {{0, 0, 320, 258}, {320, 0, 320, 258}, {0, 258, 320, 258}, {320, 258, 320, 258}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(windows[i]->GetRect(), grid[i]) << i;
    // A different number for each window, 100 to 103, so that pictures landing in each other's
    // cells would be noticed.
    for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(vwtest::SendCameraPicture(windows[i]->Handle(), 100 + i));
    wxImage shot;
    EXPECT_TRUE(uitest::RunUiUntil([&] {
        shot = vwtest::Grab(*page_);
        // One shot has to show the four counters together. The read covers 320 x 240 from the
        // cell's corner and so leaves out the control strip.
        for (size_t i = 0; i < 4; ++i)
            if (vwtest::CounterAt(shot, grid[i].x, grid[i].y) != static_cast<int64_t>(100 + i)) return false;
        return true;
    }));
    Save(shot, "speaker-page-grid");

    // Focus on the second: it takes the 2 x 2 block, the others the cells beside and below.
    speakers.Layout(windows[1]);
    // The figures follow from three rows: 516 / 3 = 172, less the strip of 18 leaves a picture
    // height of 154, and 154 x 4 / 3 gives a width of 205. The focus is two cells wide, 410, and
    // two pictures plus one strip high, 2 x 154 + 18 = 326. The row below still starts at 2 x 172
    // = 344.
    EXPECT_EQ(windows[1]->GetRect(), wxRect(0, 0, 410, 326));
    EXPECT_EQ(windows[0]->GetRect(), wxRect(410, 0, 205, 172));
    EXPECT_EQ(windows[2]->GetRect(), wxRect(410, 172, 205, 172));
    EXPECT_EQ(windows[3]->GetRect(), wxRect(0, 344, 205, 172));
    Settle(300);
    Save(vwtest::Grab(*page_), "speaker-page-focus");

    // A floating window is left where it is; in full-screen mode adding and removing do not lay out.
    windows[3]->SetFloating(true);
    const wxRect floating = windows[3]->GetScreenRect();
    speakers.Layout();
    EXPECT_EQ(windows[3]->GetScreenRect(), floating);
    EXPECT_EQ(windows[1]->GetRect(), wxRect(320, 0, 320, 258));
    windows[3]->SetFloating(false);
    recorded_.fullScreen = true;
    // Taken off the page's list without moving the others. The removal after full-screen mode ends
    // does lay out, and the second window then moves up to the first cell.
    speakers.RemoveVideo(windows[0]);
    EXPECT_EQ(windows[1]->GetRect(), wxRect(320, 0, 320, 258));
    recorded_.fullScreen = false;
    speakers.RemoveVideo(windows[3]);
    EXPECT_EQ(windows[1]->GetRect(), wxRect(0, 0, 320, 258));
    EXPECT_EQ(speakers.Videos().size(), 2u);
}

TEST_F(VideoWindowFixture, TheVideoTabAndTheFullScreenMenu) {
    auto* tab = new CVideoTab(page_);
    tab->SetSize(0, 0, 340, 300);
    CSmallVideo* local = tab->AddLocalVideo();
    EXPECT_EQ(tab->GetPageCount(), 1u);
    EXPECT_EQ(tab->GetPageText(0), "Local video");
    EXPECT_FALSE(local->ControlsShown());
    EXPECT_FALSE(local->Button(CSmallVideo::IDC_CLOSE)->IsEnabled());
    EXPECT_FALSE(local->Button(CSmallVideo::IDC_STOPAUDIO)->IsEnabled());
    ASSERT_TRUE(vwtest::SendCameraPicture(local->Handle(), 4242));
    Settle(300);
    Save(vwtest::Grab(*tab), "video-tab");

    int relayouts = 0;
    CMainVideoDialog::Links links;
    links.relayoutFullScreen = [&] { ++relayouts; };
    int leaves = 0;
    links.leaveFullScreen = [&] { ++leaves; };
    links.putLocalBack = [&] { tab->PutWindow(local, LangKey{"others", "LocalVideo"}); };
    auto* dialog = new CMainVideoDialog(frame_, std::move(links));
    CSmallVideo* user = Make(2001, "alice");
    user->SetDisplayMode(2);
    EXPECT_EQ(user->DisplayMode(), 2);
    // Muted beforehand so that the menu's audio item has a state to show: it is checked while the
    // user is muted, and choosing it unmutes.
    user->OnCommand(CSmallVideo::IDC_STOPAUDIO);
    dialog->OnRightClick(user, CMainVideoDialog::kForwardedMarker);
    EXPECT_EQ(dialog->CurrentVideo(), user);
    EXPECT_TRUE(dialog->AudioItemEnabled());
    EXPECT_TRUE(dialog->AudioItemChecked());
    dialog->OnCommand(CMainVideoDialog::ID_AUDIO);
    EXPECT_FALSE(user->Media().AudioMuted());
    // Without the marker the dialog has no current video, which also disables the audio item.
    dialog->OnRightClick(user, 0);  // not a user's click: the dialog's own
    EXPECT_EQ(dialog->CurrentVideo(), nullptr);
    EXPECT_FALSE(dialog->AudioItemEnabled());
    dialog->OnCommand(CMainVideoDialog::ID_TILED);
    EXPECT_FALSE(dialog->MainPlaceMode());
    dialog->OnCommand(CMainVideoDialog::ID_SHOW_LOCAL);
    EXPECT_FALSE(dialog->ShowLocal());
    EXPECT_EQ(relayouts, 2);

    // The pop-up menu as the toolkit takes it: its items reflect the state, and choosing one runs its
    // command (leaving full screen among them).
    dialog->OnRightClick(user, CMainVideoDialog::kForwardedMarker);
    const std::unique_ptr<wxMenu> menu = dialog->MakeMenu();
    // Menu ids are the command numbers less a fixed offset, so checks on the menu and simulated
    // choices must both go through this.
    const auto item = [](int command) { return command - CMainVideoDialog::kMenuIdOffset; };
    EXPECT_TRUE(menu->IsChecked(item(CMainVideoDialog::ID_TILED)));
    EXPECT_FALSE(menu->IsChecked(item(CMainVideoDialog::ID_SHOW_LOCAL)));
    EXPECT_TRUE(menu->IsEnabled(item(CMainVideoDialog::ID_AUDIO)));
    // Sends the menu event through the dialog's handler instead of calling OnCommand, so the way
    // back from menu id to command is tested too.
    const auto choose = [&](int command) {
        wxCommandEvent chosen(wxEVT_MENU, item(command));
        dialog->GetEventHandler()->ProcessEvent(chosen);
    };
    choose(CMainVideoDialog::ID_MAIN_PLACE);
    EXPECT_TRUE(dialog->MainPlaceMode());
    EXPECT_EQ(relayouts, 3);
    // Shown first, so that being hidden afterwards proves the leave command did it.
    dialog->Show();
    choose(CMainVideoDialog::ID_LEAVE);
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
}

TEST_F(VideoWindowFixture, RemoteTuneSendsTheChosenSizeRateAndQuality) {
    std::vector<std::pair<uint32_t, std::array<uint8_t, 96>>> sent;
    auto sender = [&](uint32_t target, const RemoteTuneRequest& r) {
        sent.emplace_back(target, r.ToBytes());
    };
    {
        CRemoteTune tune(frame_, sender);
        tune.target = 2005;
        tune.Show();
        Settle(300);
        Save(vwtest::Grab(tune), "remote-tune");
        EXPECT_EQ(tune.GetTitle(), "Remote video");
        tune.Accept();  // untouched: 160 x 120, 6 frames, quality 10
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 2005u);
    // The fields are given height first: 120, 160, then rate 6 and quality 10. Swapping the first
    // two would still compile.
    EXPECT_EQ(sent[0].second, (RemoteTuneRequest{120, 160, 6, 10}.ToBytes()));
    {
        CRemoteTune tune(frame_, sender);
        tune.target = 2005;
        auto* sizes = dynamic_cast<wxComboBox*>(tune.FindWindow(CRemoteTune::IDC_SIZE));
        ASSERT_NE(sizes, nullptr);
        EXPECT_EQ(sizes->GetString(0), "160x120");
        EXPECT_EQ(sizes->GetString(2), "640x480");
        tune.SizeChosen("640x480");
        // The last valid choice stays in force, so the request below still carries 640 x 480.
        tune.SizeChosen("huge");  // no "x": unchanged
        tune.SliderReleased(CVideoTuneDialog::IDC_QUALITY, 3);
        tune.SliderReleased(CVideoTuneDialog::IDC_RATE, 30);
        tune.Accept();
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].second, (RemoteTuneRequest{480, 640, 30, 3}.ToBytes()));
    {
        CRemoteTune tune(frame_, sender);
        tune.target = 1999;  // not a user
        // Accepting with this target sends nothing, so the count below stays at two.
        tune.Accept();
    }
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(VideoWindowFixture, MediaQualityGoesToTheFileCoder) {
    struct Coder final : FileVideoEncoderPort {
        // Starting at zero lets the checks below tell a value that was passed on from one that was
        // not.
        int quality = 0, rate = 0;
        void SetQuality(int q) override { quality = q; }
        void SetFrameRate(int r) override { rate = r; }
    } coder;
    CMediaQualityDlg dialog(frame_, coder, 12, 8);
    EXPECT_EQ(dialog.Slider(CVideoTuneDialog::IDC_QUALITY)->GetValue(), 12);
    EXPECT_EQ(dialog.Slider(CVideoTuneDialog::IDC_RATE)->GetMax(), 30);
    dialog.Show();
    Settle(300);
    Save(vwtest::Grab(dialog), "media-quality");
    dialog.SliderReleased(CVideoTuneDialog::IDC_RATE, 25);
    dialog.Accept();
    // The quality slider was not touched, yet its opening value of 12 reaches the coder: accepting
    // passes on both settings, not just the changed one.
    EXPECT_EQ(coder.quality, 12);
    EXPECT_EQ(coder.rate, 25);
}

}  // namespace
