// The video windows' arithmetic without windows: the picture inside a window, the cell size and the cells
// of the grid and focus layouts, the volume and level meter, the remote tune record byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "meeting/RemoteTune.h"
#include "videowin/VideoLayoutRules.h"

namespace {

using videowin::CellSize;
using videowin::Margins;
using videowin::Rect;

TEST(VideoLayoutRules, PicturePlaceKeepsTheAspectAndCentres) {
    struct Case {
        int width, height;
        Margins margins;
        bool display;
        Rect expected;
    };
    const Case cases[] = {
        {320, 250, {}, true, {0, 5, 320, 240}},             // full width, centred vertically
        {250, 240, {}, true, {0, 26, 250, 187}},            // 187.5 truncated
        {320, 241, {}, true, {0, 0, 320, 241}},             // one pixel short takes the whole height
        {320, 241, {}, false, {0, 0, 320, 240}},            // ... only with a display
        {400, 151, {}, true, {99, 0, 202, 151}},            // full height; the odd 201 made even
        {320, 258, {0, 18, 0, 0}, true, {0, 0, 320, 240}},  // the window opened with its strip
        {200, 300, {4, 18, 2, 2}, true, {2, 69, 196, 147}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(videowin::PicturePlace(c.width, c.height, c.margins, 320, 240, c.display), c.expected)
            << c.width << "x" << c.height;
    // Nothing to lay out in a window smaller than its margins or for a video without a size.
    EXPECT_EQ(videowin::PicturePlace(10, 10, {0, 18, 0, 0}, 320, 240, true).h, 0);
    EXPECT_EQ(videowin::PicturePlace(320, 240, {}, 0, 0, true).w, 0);
}

TEST(VideoLayoutRules, CellSizeForCountsAndShapes) {
    struct Case {
        int count, width, height;
        CellSize expected;
    };
    const Case cases[] = {
        {4, 640, 516, {320, 258}},  // 2 x 2 cells of a 320 x 240 picture and its strip
        {1, 640, 516, {640, 498}}, {5, 640, 516, {213, 178}},  // 3 x 2, one cell left empty
        {1, 240, 400, {240, 198}},                             // narrower than high: the width is searched
        {3, 240, 400, {154, 133}}, {0, 640, 516, {640, 498}},  // no window counts as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(videowin::LayoutCell(c.count, c.width, c.height, 0, 18, 4, 3), c.expected) << c.count;
    // An area too small for any picture still answers a cell instead of dividing by zero.
    const CellSize tiny = videowin::LayoutCell(3, 1, 1, 0, 18, 4, 3);
    EXPECT_GE(tiny.h, 18);
}

TEST(VideoLayoutRules, GridFillsRowsFromTheTopLeft) {
    EXPECT_EQ(
        videowin::GridCells(4, {0, 0, 640, 516}, 0, 18, 4, 3),
        (std::vector<Rect>{{0, 0, 320, 258}, {320, 0, 320, 258}, {0, 258, 320, 258}, {320, 258, 320, 258}}));
    EXPECT_EQ(videowin::GridCells(5, {10, 20, 640, 516}, 0, 18, 4, 3),
              (std::vector<Rect>{{10, 20, 213, 178},
                                 {223, 20, 213, 178},
                                 {436, 20, 213, 178},
                                 {10, 198, 213, 178},
                                 {223, 198, 213, 178}}));
    EXPECT_TRUE(videowin::GridCells(0, {0, 0, 640, 516}, 0, 18, 4, 3).empty());
}

TEST(VideoLayoutRules, FocusTakesABlockAndTheOthersSkipIt) {
    // Three others and a 2 x 2 focus: cells for 7 are 205 x 172 in three columns.
    EXPECT_EQ(
        videowin::FocusCells(3, {0, 0, 640, 516}, 2, 0, 0, 0, 18, 4, 3),
        (std::vector<Rect>{{0, 0, 410, 326}, {410, 0, 205, 172}, {410, 172, 205, 172}, {0, 344, 205, 172}}));
    // A focus placed in the second column (cells for 6: 213 x 178) leaves its block free there.
    EXPECT_EQ(videowin::FocusCells(2, {0, 0, 640, 516}, 2, 1, 0, 0, 18, 4, 3),
              (std::vector<Rect>{{213, 0, 426, 338}, {0, 0, 213, 178}, {0, 178, 213, 178}}));
}

TEST(LevelMeter, VolumeScalesAndClamps) {
    videowin::LevelMeter meter;
    meter.SetVolume(150);
    int16_t loud[4] = {30000, -30000, 100, 0};
    meter.OnBlock(loud, 4);
    EXPECT_EQ(loud[0], 32760);
    EXPECT_EQ(loud[1], -32760);
    EXPECT_EQ(loud[2], 150);
    meter.SetVolume(50);
    int16_t quiet[2] = {1001, -1001};
    meter.OnBlock(quiet, 2);
    EXPECT_EQ(quiet[0], 500);
    EXPECT_EQ(quiet[1], -500);
    meter.SetVolume(100);
    int16_t same[1] = {-32768};
    meter.OnBlock(same, 1);
    EXPECT_EQ(same[0], -32768);  // at 100 % the samples are left alone
    meter.SetVolume(400);
    EXPECT_EQ(meter.Volume(), 150);
}

TEST(LevelMeter, TheMarkMovesOnceEveryTenBlocksAtOneAndAHalfTimesThePeak) {
    videowin::LevelMeter meter;
    std::vector<int16_t> full(160), silent(160, 0), offset(160, 1000);
    for (size_t i = 0; i < full.size(); ++i) full[i] = i % 2 ? 16000 : -16000;
    for (int block = 1; block < 10; ++block) {
        std::vector<int16_t> b = full;
        EXPECT_FALSE(meter.OnBlock(b.data(), 160)) << block;
    }
    std::vector<int16_t> b = full;
    EXPECT_EQ(meter.OnBlock(b.data(), 160), 150);  // level 100, times 1.5
    for (int block = 0; block < 9; ++block) {
        b = silent;
        EXPECT_FALSE(meter.OnBlock(b.data(), 160));
    }
    b = silent;
    EXPECT_EQ(meter.OnBlock(b.data(), 160), 0);  // the peak started again
    // A constant offset is followed by the running average: the first block's distance is the peak.
    videowin::LevelMeter dc;
    std::optional<int> mark;
    for (int block = 0; block < 10; ++block) {
        b = offset;
        mark = dc.OnBlock(b.data(), 160);
    }
    EXPECT_EQ(mark, 9);  // (1000 - 20) x 100 / 16000 = 6, times 1.5
}

TEST(RemoteTuneRequest, NinetySixBytesInTheirOrder) {
    const RemoteTuneRequest request{120, 160, 6, 10};
    const auto bytes = request.ToBytes();
    std::array<uint8_t, 96> expected{};
    expected[0] = 120;
    expected[4] = 160;
    expected[8] = 6;
    expected[12] = 10;
    EXPECT_EQ(bytes, expected);
    const auto big = RemoteTuneRequest{480, 640, 30, 3}.ToBytes();
    EXPECT_EQ(big[0], 0xE0);
    EXPECT_EQ(big[1], 0x01);
    EXPECT_EQ(big[4], 0x80);
    EXPECT_EQ(big[5], 0x02);
    const auto back = RemoteTuneRequest::Read(big.data(), big.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->height, 480u);
    EXPECT_EQ(back->width, 640u);
    EXPECT_EQ(back->frameRate, 30u);
    EXPECT_EQ(back->quality, 3u);
    EXPECT_FALSE(RemoteTuneRequest::Read(big.data(), 95));
    EXPECT_FALSE(RemoteTuneRequest::Read(nullptr, 96));
}

TEST(RemoteTuneRequest, SizeTextsSplitAtTheFirstX) {
    EXPECT_EQ(videowin::ParseSizeText("640x480"), std::make_pair(640, 480));
    EXPECT_EQ(videowin::ParseSizeText("160x120"), std::make_pair(160, 120));
    EXPECT_FALSE(videowin::ParseSizeText("640*480"));
    EXPECT_FALSE(videowin::ParseSizeText(nullptr));
}

}  // namespace
