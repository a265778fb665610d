// Under Xvfb: a known busy picture drawn on the display is captured with XShm, coded and cut into several
// chunks by the screen source, put back together and decoded by the receiving view and shown in its
// "Remote Desktop!" window; the decoded picture is compared with the pattern.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "RemoteScreenView.h"
#include "RemoteScreenWindow.h"
#include "ScreenSource.h"
#include "sys/Paths.h"
#include "ui/UiTestSupport.h"

// Last: it brings Xlib.
#include "ScreenPattern.h"

namespace {

using broadcast::ScreenPicture;
using screentest::Pattern;
using screentest::PatternAt;
using screentest::PatternWindow;
using screentest::Psnr;

// Hands pictures on to the window and keeps the last one.
class Tee final : public broadcast::ScreenPictureSink {
public:
    explicit Tee(broadcast::ScreenPictureSink& next) : next_(next) {}
    void OnNewSize(int w, int h) override { next_.OnNewSize(w, h); }
    void OnPicture(std::shared_ptr<const ScreenPicture> picture) override {
        {
            std::lock_guard hold(lock_);
            last_ = picture;
            ++pictures_;
        }
        next_.OnPicture(std::move(picture));
    }
    void Hide() override { next_.Hide(); }
    std::shared_ptr<const ScreenPicture> Last() {
        std::lock_guard hold(lock_);
        return last_;
    }
    int Pictures() {
        std::lock_guard hold(lock_);
        return pictures_;
    }

private:
    broadcast::ScreenPictureSink& next_;
    std::mutex lock_;
    std::shared_ptr<const ScreenPicture> last_;
    int pictures_ = 0;
};

// The chunks of the sender go straight to the receiving view, as the meeting would carry them.
class Loop final : public CAVDest {
public:
    explicit Loop(broadcast::RemoteScreenView& view) : view_(view) {}
    int OnAudioData(const char*, unsigned) override { return 0; }
    int OnVideoData(const char*, unsigned) override { return 0; }
    int OnScreenData(const char* data, unsigned length) override {
        ++chunks;
        bytes += length;
        return static_cast<int>(view_.Accept(reinterpret_cast<const uint8_t*>(data), length));
    }
    std::atomic<int> chunks{0};
    std::atomic<unsigned> bytes{0};  // chunk headers included

private:
    broadcast::RemoteScreenView& view_;
};

TEST(ScreenBroadcast, APatternOnTheDisplayArrivesDecodedAndIsShown) {
    // Tiles of unrelated colours: at the test display's size (1024x768) the coded picture is too large
    // for one chunk.
    auto patternWindow = std::make_unique<PatternWindow>(Pattern::kTiles);
    ASSERT_TRUE(patternWindow->Ok());
    const PatternWindow& pattern = *patternWindow;
    uitest::RunUiUntil([] { return false; }, 300);
    std::vector<uint32_t> points;
    broadcast::RemoteScreenWindow window([&](uint32_t point) { points.push_back(point); });
    Tee tee(window);
    broadcast::RemoteScreenView view(&tee);
    Loop loop(view);
    broadcast::ScreenSourceLinks links;
    links.pause = [](uint32_t) {};  // the 250 ms between chunks is the unit test's business
    {
        broadcast::CScreenSource source(&loop, links);
        source.SendOnePicture(plat::ui::Hwnd{});
        ASSERT_TRUE(uitest::RunUiUntil([&] { return !source.IsRunning() && tee.Last(); }, 20000));
    }
    const auto picture = tee.Last();
    const int screenWidth = pattern.Width(), screenHeight = pattern.Height();
    patternWindow.reset();  // the window that shows the picture must not be covered
    // The coded picture is the screen rounded up to whole macroblocks.
    EXPECT_EQ(picture->width, broadcast::CodedWidth(screenWidth));
    EXPECT_EQ(picture->height, broadcast::CodedHeight(screenHeight));
    // Several chunks of the one picture, put back together into it.
    EXPECT_GE(loop.chunks.load(), 2);
    EXPECT_EQ(tee.Pictures(), 1);
    const double psnr = Psnr(*picture, screenWidth, screenHeight, Pattern::kTiles);
    RecordProperty("psnr", std::to_string(psnr));
    std::printf("PSNR of the broadcast picture: %.2f dB over %d chunks of %u bytes\n", psnr,
                loop.chunks.load(), loop.bytes.load());
    EXPECT_GT(psnr, 30.0);

    // The window shows it at once; a click there becomes a screen pointer at the picture's point.
    ASSERT_TRUE(uitest::RunUiUntil([&] { return window.Frame() && window.Frame()->IsShown(); }));
    window.Frame()->SetSize(0, 0, 400, 300);
    uitest::RunUiUntil([] { return false; }, 300);
    window.ClickAt(10, 20);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], (20u << 16) | 10u);
    const wxImage shot = uitest::GrabClientArea(*window.Frame());
    shot.SaveFile((plat::DataFolder() / "remote-desktop.png").string(), wxBITMAP_TYPE_PNG);
    // What the window draws is the picture's top left corner.
    uint8_t want[3];
    PatternAt(200, 100, screenWidth, screenHeight, want, Pattern::kTiles);
    EXPECT_NEAR(shot.GetRed(200, 100), want[2], 24);
    EXPECT_NEAR(shot.GetGreen(200, 100), want[1], 24);
    EXPECT_NEAR(shot.GetBlue(200, 100), want[0], 24);
    const auto saved = plat::DataFolder() / "Screen.bmp";
    EXPECT_TRUE(window.SavePicture(saved.string()));
    EXPECT_EQ(
        std::filesystem::file_size(saved),
        54u + size_t(picture->width) * 3 * size_t(picture->height));  // a multiple of 16 needs no padding
}

}  // namespace
