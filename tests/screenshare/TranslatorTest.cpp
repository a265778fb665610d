/*
 * Checks PixelTranslator by running small synthetic frames through it and comparing the output
 * bytes with hand-worked values or with what ExpectedPixel computes. A test first sets the screen
 * side with UseLocalFormat, then the viewer side with UseViewerFormat, and only then converts,
 * because the output pixel size depends on both being accepted. The later tests change one side on
 * a live translator, offer formats that must be refused, and finally cross several screen layouts
 * with a range of true-colour viewer layouts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "EncoderTestSupport.h"
#include "PixelTranslator.h"
#include "ServerLog.h"

using namespace testfmt;

namespace {

// Call this only after both formats are accepted, since OutBytesPerPixel sizes the buffer. The
// 0xEE fill makes a pixel the translator left unwritten stand out from the expected bytes. A
// failed conversion is recorded with EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::vector<uint8_t> Convert(PixelTranslator& t, const std::vector<uint8_t>& frame, const ScrRect& rect) {
    std::vector<uint8_t> out(size_t(rect.Width()) * rect.Height() * t.OutBytesPerPixel(), 0xEE);
    EXPECT_TRUE(t.ConvertPixels(frame.data(), out.data(), rect));
    return out;
}

// Lays the value out low byte first, so 0x00FF0000 becomes 00 00 FF 00, the order in which a
// little-endian 32-bit screen holds it.
std::vector<uint8_t> Bytes32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

}  // namespace

TEST(PixelTranslator, TrueColourTo565RoundsEachComponent) {
    PixelTranslator t;
    ASSERT_TRUE(t.UseLocalFormat(kLocal32, 3, 1));
    ASSERT_TRUE(t.UseViewerFormat(kRgb565));
    std::vector<uint8_t> frame;
    for (uint32_t v : {0x00FF0000u, 0x00800000u, 0x0000FF80u}) {
        std::vector<uint8_t> b = Bytes32(v);
        frame.insert(frame.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> out = Convert(t, frame, {0, 0, 3, 1});
    uint16_t px[3];
    std::memcpy(px, out.data(), 6);
    // Full red, 255, must reach the 5-bit maximum of 31. The half value 128 scales to 128 * 31 /
    // 255 = 15.56, which has to round up to 16; cutting off the fraction would give 15. Blue in
    // the third pixel follows the same sum.
    EXPECT_EQ(px[0], 31 << 11);
    EXPECT_EQ(px[1], 16 << 11);
    EXPECT_EQ(px[2], (63 << 5) | 16);
}

TEST(PixelTranslator, SixteenBitScreenToBigEndianViewer) {
    PixelTranslator t;
    ASSERT_TRUE(t.UseLocalFormat(kLocal16, 2, 1));
    ASSERT_TRUE(t.UseViewerFormat(PixelFormat{32, 24, 1, 1, 255, 255, 255, 16, 8, 0}));
    std::vector<uint8_t> frame = {0x00, 0xF8, 0x1F, 0x00};  // red 31, then blue 31
    std::vector<uint8_t> out = Convert(t, frame, {0, 0, 2, 1});
    // Red 31 of 31 scales to 255 at shift 16, giving the value 0x00FF0000, which a big-endian
    // viewer receives as 00 FF 00 00. Blue 31 becomes 0x000000FF, whose only set byte comes last.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}));
}

TEST(PixelTranslator, PaletteViewerOfTrueColourScreenGetsBGR233) {
    PixelTranslator t;
    ASSERT_TRUE(t.UseLocalFormat(kLocal32, 1, 1));
    ASSERT_TRUE(t.UseViewerFormat(kPalette8));
    // A palette viewer of a true-colour screen has no screen palette to copy, so pixels are sent
    // as BGR233 and the palette it receives must turn each such byte back into its colour. Map
    // entries take four bytes each, in the order blue, green, red, unused by these checks.
    EXPECT_EQ(t.TranslatedFormat(), kBGR233);
    uint8_t map[256 * 4];
    ASSERT_TRUE(t.ViewerPaletteData(map, 256));
    EXPECT_EQ(0, std::memcmp(map + 0xFF * 4, "\xFF\xFF\xFF", 3));  // blue, green, red
    EXPECT_EQ(0, std::memcmp(map + 0x07 * 4, "\x00\x00\xFF", 3));  // red only
    EXPECT_EQ(0, std::memcmp(map + 0xC0 * 4, "\xFF\x00\x00", 3));  // blue only

    PixelTranslator trueColour;
    ASSERT_TRUE(trueColour.UseLocalFormat(kLocal32, 1, 1));
    ASSERT_TRUE(trueColour.UseViewerFormat(kRgb565));
    // A true-colour viewer needs no colour map, so asking for one answers false.
    EXPECT_FALSE(trueColour.ViewerPaletteData(map, 256));
}

TEST(PixelTranslator, PaletteScreenServesBothViewerKinds) {
    PixelTranslator::Palette palette = TestPalette();
    PixelTranslator t;
    // The lambda refers to the local palette instead of copying it, so that palette has to outlive
    // the translator. It is declared first and therefore destroyed last.
    t.SetPaletteSource([&](PixelTranslator::Palette& p) {
        p = palette;
        return true;
    });
    ASSERT_TRUE(t.UseLocalFormat(kLocal8Palette, 2, 1));
    ASSERT_TRUE(t.UseViewerFormat(kPalette8));
    std::vector<uint8_t> frame = {5, 200};
    // With a palette on both sides the indices 5 and 200 pass through unchanged, and the colours
    // travel in the palette map instead.
    EXPECT_EQ(Convert(t, frame, {0, 0, 2, 1}), frame);
    uint8_t map[256 * 4];
    ASSERT_TRUE(t.ViewerPaletteData(map, 256));
    EXPECT_EQ(map[200 * 4 + 0], palette[200].blue);
    EXPECT_EQ(map[200 * 4 + 2], palette[200].red);

    ASSERT_TRUE(t.UseViewerFormat(kRgb888));
    // The rectangle covers only column 1 while the frame pointer still addresses the start of the
    // screen, so the single output pixel must come from index 200. Reading from the start of the
    // frame would give the colour of index 5.
    EXPECT_EQ(Convert(t, frame, {1, 0, 2, 1}), ExpectedPixel(200, kLocal8Palette, kRgb888));
}

TEST(PixelTranslator, ScreenFormatChangeRebuildsTheTranslationForAViewerWithoutDepth) {
    PixelTranslator t;
    ASSERT_TRUE(t.UseLocalFormat(kLocal32, 2, 2));
    PixelFormat noDepth = kRgb888;
    noDepth.depth = 0;
    ASSERT_TRUE(t.UseViewerFormat(noDepth));
    // The screen turns 16-bit: its rows are half as long, and the pixels must be read as 16-bit values.
    ASSERT_TRUE(t.UseLocalFormat(kLocal16, 2, 2));
    // Each row is two 16-bit pixels, 4 bytes, where the earlier 32-bit screen had 8. Four
    // different colours over two rows expose both a stale pixel size and a stale row length.
    const std::vector<uint8_t> frame = {0x00, 0xF8, 0x1F, 0x00,
                                        0xE0, 0x07, 0xFF, 0xFF};  // red, blue, green, white
    std::vector<uint8_t> want;
    for (uint32_t v : {0xF800u, 0x001Fu, 0x07E0u, 0xFFFFu}) {
        std::vector<uint8_t> px = ExpectedPixel(v, kLocal16, noDepth);
        want.insert(want.end(), px.begin(), px.end());
    }
    EXPECT_EQ(Convert(t, frame, {0, 0, 2, 2}), want);
}

TEST(PixelTranslator, RefusesUnservableFormatsWithTheirMessages) {
    ServerLog& log = ServerLog::Instance();
    // The log is a shared instance, so the level and outputs changed here would carry over to
    // later tests; both are set again before the file is read.
    log.SetLevel(10);
    log.SetOutputs(ServerLog::kToFile);

    PixelTranslator t;
    ASSERT_TRUE(t.UseLocalFormat(kLocal32, 4, 4));
    // The refusals each have a different cause: a 24-bit pixel size, a palette at 16 bits, and a
    // red shift of 40 that lies outside a 32-bit pixel. A valid format is then accepted, so a
    // refusal must not leave the translator unusable.
    EXPECT_FALSE(t.UseViewerFormat(PixelFormat{24, 24, 0, 1, 255, 255, 255, 16, 8, 0}));
    EXPECT_FALSE(t.Ready());
    EXPECT_FALSE(t.UseViewerFormat(PixelFormat{16, 16, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(t.UseViewerFormat(PixelFormat{32, 24, 0, 1, 255, 255, 255, 40, 8, 0}));
    ASSERT_TRUE(t.UseViewerFormat(kRgb565));
    EXPECT_FALSE(t.UseLocalFormat(PixelFormat{32, 24, 0, 1, 0, 255, 255, 16, 8, 0}, 4, 4));  // zero maximum

    PixelTranslator eight;
    ASSERT_TRUE(eight.UseLocalFormat(kRgb332, 4, 4));
    PixelFormat otherOrder = kRgb332;
    // A one-byte pixel has no byte order, so this flag changes nothing in the data and the format
    // must still be accepted.
    otherOrder.bigEndian = 1;
    ASSERT_TRUE(eight.UseViewerFormat(otherOrder));

    log.SetOutputs(0);
    log.SetLevel(1);
    std::ifstream in(log.FilePath());
    std::stringstream text;
    text << in.rdbuf();
    for (const char* line : {"scrEncoder : only 8, 16 or 32 bits supported remotely - 24 requested\r\n",
                             "scrEncoder : only 8-bit palette format supported remotely\r\n",
                             "scrEncoder : triple LUT used\r\n", "scrEncoder : no translation required\r\n"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
}

// Every component value of a true-colour screen, in either channel order, into true-colour viewers of each
// depth, byte order and component size: each pixel is what the format rules give.
TEST(PixelTranslator, TrueColourScreensIntoEveryTrueColourViewerFormat) {
    const PixelFormat screens[] = {kLocal32, {32, 24, 0, 1, 255, 255, 255, 0, 8, 16}, kLocal16};
    const PixelFormat viewers[] = {kRgb565,
                                   kRgb565BE,
                                   {16, 15, 0, 1, 31, 31, 31, 10, 5, 0},
                                   {16, 12, 1, 1, 15, 15, 15, 8, 4, 0},
                                   kRgb332,
                                   kBGR233,
                                   {8, 6, 0, 1, 3, 3, 3, 4, 2, 0},
                                   kRgb888,
                                   kBgr888BE,
                                   {32, 24, 1, 1, 255, 255, 255, 16, 8, 0},
                                   {32, 18, 0, 1, 63, 63, 63, 12, 6, 0},
                                   {32, 30, 0, 1, 1023, 1023, 1023, 20, 10, 0}};
    constexpr int kWidth = 256, kHeight = 3;
    for (const PixelFormat& screen : screens) {
        // Row 0 walks red up and green down, row 1 blue, row 2 mixed values.
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < kWidth; ++i) values.push_back(i << 16 | (255 - i) << 8);
        // Because 37 is odd, i * 37 modulo 256 takes each value from 0 to 255 exactly once, so red
        // covers its full range in a shuffled order while blue counts up.
        for (uint32_t i = 0; i < kWidth; ++i) values.push_back(i | (i * 37 & 255) << 16);
        for (uint32_t i = 0; i < kWidth; ++i) values.push_back(i * 2654435761u & 0xFFFFFF);
        const int bpp = screen.bitsPerPixel / 8;
        std::vector<uint8_t> frame;
        for (uint32_t v : values) {
            // Keeps the top 5, 6 and 5 bits of the components for the 16-bit screen: 0xFF8040
            // gives red 31, green 32 and blue 8, together 0xFC08.
            if (bpp == 2) v = (v >> 19 & 31) << 11 | (v >> 10 & 63) << 5 | (v >> 3 & 31);
            // The second screen keeps red in the low byte, so red and blue trade places and the
            // pixel still means the same colour.
            if (screen.redShift == 0 && bpp == 4) v = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
            for (int i = 0; i < bpp; ++i) frame.push_back(uint8_t(v >> (8 * i)));
        }
        for (const PixelFormat& viewer : viewers) {
            // A new translator for each pair keeps tables built for one viewer from hiding an
            // error in the next.
            PixelTranslator t;
            ASSERT_TRUE(t.UseLocalFormat(screen, kWidth, kHeight));
            ASSERT_TRUE(t.UseViewerFormat(viewer)) << FormatName(viewer);
            const std::vector<uint8_t> out = Convert(t, frame, {0, 0, kWidth, kHeight});
            std::vector<uint8_t> want;
            for (size_t i = 0; i < values.size(); ++i) {
                // The expected pixel starts from what is stored in the frame, not from the
                // original 24-bit value, so precision lost in making the 16-bit screen is not
                // blamed on the translator.
                std::vector<uint8_t> px = ExpectedPixel(
                    LocalPixel(frame, screen, kWidth, int(i % kWidth), int(i / kWidth)), screen, viewer);
                want.insert(want.end(), px.begin(), px.end());
            }
            EXPECT_EQ(out, want) << FormatName(screen) << " -> " << FormatName(viewer);
        }
    }
}
