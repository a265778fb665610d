// The bandwidth test, video quality, traffic statistics and screen broadcast dialogs: what their
// controls do, the test against the server's sink behind the dialog, and a look at each window.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BandWithTest.h"
#include "BandwidthSink.h"
#include "CapScreen.h"
#include "FluxClient.h"
#include "FluxDlg.h"
#include "ScreenSource.h"
#include "VideoQualitySetDlg.h"
#include "meeting/ClientConfig.h"
#include "msg/MessageBox.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

// The condition passed to RunUiUntil is never true, so the UI loop runs for its whole limit and
// the window gets its paint events before the grab. The picture goes to the data folder as name +
// ".png"; nothing is asserted about it.
void Snapshot(wxWindow& window, const std::string& name) {
    window.Show();
    window.Raise();
    uitest::RunUiUntil([] { return false; }, 300);
    uitest::GrabClientArea(window).SaveFile((plat::DataFolder() / (name + ".png")).string(),
                                            wxBITMAP_TYPE_PNG);
}

// The found window is dereferenced at once, so the id must belong to an existing child of the
// dialog. UTF-8 lets the label be compared with plain string literals.
std::string Label(wxWindow& dialog, int id) {
    return dialog.FindWindow(id)->GetLabel().utf8_string();
}

TEST(FluxDlg, ShowsTheSixRatesWhileVisibleAndNegativesAsZero) {
    CFluxDlg::Rates rates;
    // Each rate has its own value, so a line fed by the wrong source would show. 12.34 also checks
    // rounding to one decimal, and -5.0 checks that a negative reads as 0.0.
    rates.tcpSend = [] { return 12.34; };
    rates.tcpRecv = [] { return -5.0; };
    rates.udpSend = [] { return 0.0; };
    rates.udpRecv = [] { return 100.0; };
    rates.videoSend = [] { return 256.0; };
    CFluxDlg dialog(nullptr, rates);  // no main-place rate: read as 0
    dialog.OnTick();                  // hidden: nothing is refreshed
    EXPECT_EQ(dialog.Text()->GetLabel(), "");
    // The text can be built while the dialog is hidden; only the copy into the label waits until
    // it is visible.
    EXPECT_EQ(dialog.FormatRates(),
              "TCP sent: 12.3kbps\nTCP received: 0.0kbps\nUDP sent: 0.0kbps\nUDP received: 100.0kbps\n\n"
              "Video sent: 256.0kbps\nMain video received: 0.0kbps\n");
    dialog.Show();
    dialog.OnTick();
    EXPECT_EQ(dialog.Text()->GetLabel().utf8_string(), dialog.FormatRates());
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "流量统计(数据需要10到60秒时间稳定):");
    Snapshot(dialog, "flux-dialog");
}

TEST(BandWithTest, RunsBehindTheDialogAndShowsTheResult) {
    confsrv::BandwidthSink sink;
    std::string error;
    // Port 0 lets the system pick a free port, which sink.Port() then gives to the dialog.
    ASSERT_TRUE(sink.Start(0, &error)) << error;
    CBandWithTest dialog(nullptr);
    // Starts negative, so that a value above 0 later proves the callback ran.
    double reported = -1;
    ASSERT_TRUE(dialog.StartTest("127.0.0.1", sink.Port(), 600, [&](double upload) { reported = upload; }));
    EXPECT_FALSE(dialog.StartTest("127.0.0.1", sink.Port(), 600, {}));  // one test at a time
    EXPECT_TRUE(dialog.IsShown());
    // The disabled OK button is the sign of a running test; the wait below ends when it is enabled
    // again.
    EXPECT_FALSE(dialog.FindWindow(IDOK)->IsEnabled());
    Snapshot(dialog, "bandwidth-testing");
    // The UI thread keeps running while the worker tests.
    int turns = 0;
    // The condition counts how often it is asked. A UI thread blocked by the test would ask only a
    // few times, so more than ten turns shows that the loop kept running beside the worker.
    ASSERT_TRUE(uitest::RunUiUntil([&] {
        ++turns;
        return dialog.FindWindow(IDOK)->IsEnabled();
    }));
    EXPECT_GT(turns, 10);
    EXPECT_GT(reported, 0);
    // Exact comparison of doubles is intended: the callback must get the very figure that was
    // published, not one computed again.
    EXPECT_EQ(reported, bandwidth::UploadKbps.load());
    EXPECT_EQ(Label(dialog, CBandWithTest::kText),
              CBandWithTest::ResultText(bandwidth::UploadKbps.load(), bandwidth::DownloadKbps.load()));
    Snapshot(dialog, "bandwidth-result");
}

// A quality dialog whose links write each setter call into a log instead of touching a camera. The
// lambdas hold this, so a rig must stay where it was built. The dialog is the last member and is
// therefore destroyed before the configuration and the log it uses.
struct QualityRig {
    QualityRig() : config(plat::DataFolder()) {
        // The starting point for the expected figures: 320x240 at quality 10 needs 120 kbit/s at
        // 15 frames, hence 64 at 8 frames.
        config.cap_width = 320;
        config.cap_height = 240;
        config.video_quality = 10;
        config.framerate = 8;
        config.keyrate = 3;
        CVideoQualitySetDlg::Links links;
        links.config = &config;
        links.captureSizes = [] {
            return std::vector<std::pair<int, int>>{{320, 240}, {352, 288}, {1280, 720}};
        };
        links.hasDvFormat = [] { return false; };
        links.greyscale = [] { return true; };
        links.setGreyscale = [this](bool on) { calls.push_back(std::string("grey ") + (on ? "on" : "off")); };
        links.setQuality = [this](int q) { calls.push_back("quality " + std::to_string(q)); };
        links.setFrameRate = [this](int r) { calls.push_back("rate " + std::to_string(r)); };
        links.setKeyInterval = [this](int k) { calls.push_back("key " + std::to_string(k)); };
        links.reopen = [this](int w, int h, uint32_t) {
            calls.push_back("reopen " + std::to_string(w) + "x" + std::to_string(h));
        };
        // Answers before returning, so a click on the test button has its result as soon as the
        // event has been processed.
        links.testBandwidth = [this](std::function<void(double)> done) { done(measured); };
        links.confirmOverLimit = [this] {
            calls.push_back("ask");
            return answer;
        };
        dialog = std::make_unique<CVideoQualitySetDlg>(nullptr, links);
        dialog->Load();
    }
    ClientConfig config;
    std::vector<std::string> calls;
    // Far above what the settings in these tests need, so a finished test removes the reason to
    // ask.
    double measured = 2000;
    bool answer = false;
    std::unique_ptr<CVideoQualitySetDlg> dialog;
};

TEST(VideoQualitySetDlg, OpensWithTheConfigurationAndTheDeviceSizes) {
    QualityRig rig;
    wxComboBox* sizes = rig.dialog->SizeBox();
    std::vector<std::string> items;
    for (unsigned i = 0; i < sizes->GetCount(); ++i) items.push_back(sizes->GetString(i).utf8_string());
    // 160x120 and 640x480 are offered although the device does not list them; the device's own
    // sizes follow in reverse order.
    EXPECT_EQ(items, (std::vector<std::string>{"160x120", "640x480", "1280x720", "352x288", "320x240"}));
    EXPECT_EQ(sizes->GetStringSelection(), "320x240");
    // The upload rate the dialog works with before a test has been run from it.
    EXPECT_EQ(rig.dialog->UploadKbps(), 150);
    EXPECT_EQ(rig.dialog->NeededKbps(), 64);  // 120 x 8 / 15
    EXPECT_TRUE(
        dynamic_cast<wxCheckBox*>(rig.dialog->FindWindow(CVideoQualitySetDlg::kGreyscale))->GetValue());
    EXPECT_EQ(Label(*rig.dialog, CVideoQualitySetDlg::kNeededText), "64");
    Snapshot(*rig.dialog, "video-quality");
}

TEST(VideoQualitySetDlg, OkAsksAboveTheMeasuredBandwidthThenAppliesWhatChanged) {
    QualityRig rig;
    rig.dialog->QualityMoved(4);  // 450 kbit/s at 15 frames; at 8: 240
    EXPECT_EQ(rig.dialog->NeededKbps(), 240);
    EXPECT_FALSE(rig.dialog->Accept());  // 240 > 150 and the user declines
    // Declining leaves the question as the only call: no setter ran, and the configuration keeps
    // quality 10.
    EXPECT_EQ(rig.calls, std::vector<std::string>{"ask"});
    EXPECT_EQ(rig.config.video_quality, 10);
    rig.calls.clear();
    // A test that measured enough lets it through without asking.
    wxCommandEvent click(wxEVT_BUTTON, CVideoQualitySetDlg::kTestBW);
    click.SetEventObject(rig.dialog->FindWindow(CVideoQualitySetDlg::kTestBW));
    // ProcessEvent handles the click synchronously, so the new rate can be checked on the next
    // line without running the UI loop.
    rig.dialog->FindWindow(CVideoQualitySetDlg::kTestBW)->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(rig.dialog->UploadKbps(), 2000);
    rig.dialog->FrameRateMoved(15);
    rig.dialog->KeyRateMoved(5);
    rig.dialog->SizeChosen("no size");  // ignored
    rig.dialog->SizeChosen("320x180");  // the same width, another height: a new size all the same
    EXPECT_TRUE(rig.dialog->Accept());
    // The absence of "ask" matters as much as the order: 2000 measured covers the higher rate, so
    // the changes are applied straight away.
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"quality 4", "rate 15", "reopen 320x180", "key 5"}));
    EXPECT_EQ(rig.config.cap_height, 180);
    EXPECT_EQ(rig.config.keyrate, 5);
    rig.calls.clear();
    // The first Accept stored the new values in the configuration, and this one compares against
    // them, so no setter is called and the camera is not reopened.
    EXPECT_TRUE(rig.dialog->Accept());  // nothing differs any more
    EXPECT_TRUE(rig.calls.empty());
}

// A screen broadcast dialog whose links log their calls. inMeeting and canCapture are read at the
// time of each call, so a test may change them after construction.
struct CapRig {
    CapRig() {
        CCapScreen::Links links;
        // Logs whether a window to notify was passed, not which one.
        links.setBroadcast = [this](bool continuous, plat::ui::Hwnd notify) {
            calls.push_back(std::string(continuous ? "continuous" : "one") + (notify ? " notify" : ""));
        };
        links.stop = [this] { calls.push_back("stop"); };
        links.inMeeting = [this] { return inMeeting; };
        links.announceStart = [this] { calls.push_back("6009"); };
        links.announceEnd = [this] { calls.push_back("6008"); };
        links.sendText = [this](const std::string& text) { calls.push_back("text " + text); };
        links.minimiseMainWindow = [this](bool on) { calls.push_back(on ? "minimise" : "restore"); };
        links.canCapture = [this] { return canCapture; };
        // Returns at once, so that the tests do not spend time in the dialog's pauses.
        links.pause = [](uint32_t) {};
        dialog = std::make_unique<CCapScreen>(nullptr, links);
        dialog->Init();
    }
    std::vector<std::string> calls;
    bool inMeeting = true;
    bool canCapture = true;
    std::unique_ptr<CCapScreen> dialog;
};

TEST(CapScreen, OnePictureDisablesTheButtonsUntilTheSourceIsDone) {
    CapRig rig;
    rig.dialog->Show();
    rig.dialog->SendOne();
    // The main window is minimised before the picture is requested, and the request names a window
    // to be told when it is done.
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"minimise", "one notify"}));
    EXPECT_FALSE(rig.dialog->FindWindow(CCapScreen::kSendOne)->IsEnabled());
    EXPECT_FALSE(rig.dialog->FindWindow(CCapScreen::kContinue)->IsEnabled());
    EXPECT_EQ(Label(*rig.dialog, CCapScreen::kStatus), "Sending...");
    Snapshot(*rig.dialog, "cap-screen-sending");
    // The test plays the screen source here. PostMessage only queues the message, so the buttons
    // come back once the UI loop has delivered it, hence the wait.
    plat::ui::PostMessage(rig.dialog->Handle(), broadcast::WM_SCREENSENDDONE, 0, 0);
    ASSERT_TRUE(
        uitest::RunUiUntil([&] { return rig.dialog->FindWindow(CCapScreen::kSendOne)->IsEnabled(); }));
    EXPECT_TRUE(rig.dialog->FindWindow(CCapScreen::kContinue)->IsEnabled());
    EXPECT_EQ(Label(*rig.dialog, CCapScreen::kStatus), "");
}

TEST(CapScreen, ContinuousBroadcastCannotBeClosedUntilStopped) {
    CapRig rig;
    rig.inMeeting = false;
    rig.dialog->ToggleContinuous();  // outside a meeting: nothing
    EXPECT_FALSE(rig.dialog->Continuous());
    rig.inMeeting = true;
    rig.dialog->ToggleContinuous();
    EXPECT_TRUE(rig.dialog->Continuous());
    rig.dialog->Close();  // ignored while it runs
    rig.dialog->ToggleContinuous();
    EXPECT_FALSE(rig.dialog->Continuous());
    rig.dialog->Close();
    // The refused toggle and the first Close leave no entry. The first three come from switching
    // on, without a notify window; the rest come from switching off and the second Close, with the
    // stop text sent twice.
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"minimise", "continuous", "6009", "stop",
                                                   "text Screen broadcast stopped", "restore",
                                                   "text Screen broadcast stopped", "6008"}));
}

TEST(CapScreen, SaysSoWhereTheDesktopCannotBeCaptured) {
    CapRig rig;
    rig.canCapture = false;
    std::vector<std::string> boxes;
    // The replacement records the text and answers OK at once, so no box waits for a user. It
    // refers to the local vector, so the previous presenter must be back before this test returns.
    auto previous =
        plat::ui::SetMessageBoxPresenter([&](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return plat::ui::IDOK;
        });
    rig.dialog->SendOne();
    rig.dialog->ToggleContinuous();
    plat::ui::SetMessageBoxPresenter(previous);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("X11"), std::string::npos);
    // Neither attempt reached setBroadcast or an announcement, and only one of the two got as far
    // as minimising the main window.
    EXPECT_EQ(rig.calls, std::vector<std::string>{"minimise"});
}

}  // namespace
