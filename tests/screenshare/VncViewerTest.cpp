// The compressing encodings and the cursor shapes as a real viewer library decodes them: libvncclient
// connects to a loopback feeder that serves synthetic screens through the project's encoders.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "EncoderTestSupport.h"
#include "ViewerFeeder.h"
#include "VncViewer.h"

using namespace testfmt;

namespace {

constexpr int kWidth = 320, kHeight = 200;
// The formats the viewer asks for: 8-bit BGR233, 16-bit RGB565 and 32-bit with red in the low byte
// (libvncclient's own default), all in this machine's byte order.
const PixelFormat kViewer8{8, 8, 0, 1, 7, 7, 3, 0, 3, 6};
const PixelFormat kViewer16{16, 16, 0, 1, 31, 63, 31, 11, 5, 0};
const PixelFormat kViewer32{32, 24, 0, 1, 255, 255, 255, 0, 8, 16};

struct ViewerOptions {
    const char* encodings = "tight";
    int compressLevel = 6;
    int qualityLevel = -1;
    bool remoteCursor = false;
};

// Handles server messages until `count` updates have been completed in all.
bool PumpTo(VncViewer& viewer, int count) {
    return viewer.PumpUntil([&] { return viewer.Updates() >= count; }, 20000);
}

// Switches encodings (and levels) and asks for the whole screen again.
void Change(VncViewer& viewer, const ViewerOptions& options) {
    viewer.ChangeEncodings(options.encodings, options.compressLevel, options.qualityLevel);
    viewer.RequestFull();
}

// The first pixel (of every 16 × 16 area, or every pixel) where the viewer's picture differs from the
// screen translated to its format; empty when none does.
std::string FirstDifference(const VncViewer& viewer, const std::vector<uint8_t>& frame,
                            const PixelFormat& viewerFormat) {
    const int bpp = viewerFormat.bitsPerPixel / 8;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::vector<uint8_t> want =
                ExpectedPixel(LocalPixel(frame, kLocal32, kWidth, x, y), kLocal32, viewerFormat);
            if (std::memcmp(viewer.Pixel(x, y), want.data(), bpp) != 0)
                return std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

// Peak signal-to-noise ratio (dB) of the viewer's picture against the translated screen, over the three
// components scaled to 0..255.
double Psnr(const VncViewer& viewer, const std::vector<uint8_t>& frame, const PixelFormat& f) {
    const int bpp = f.bitsPerPixel / 8;
    auto components = [&](const uint8_t* p, double out[3]) {
        uint32_t v = 0;
        std::memcpy(&v, p, bpp);
        out[0] = (v >> f.redShift & f.redMax) * 255.0 / f.redMax;
        out[1] = (v >> f.greenShift & f.greenMax) * 255.0 / f.greenMax;
        out[2] = (v >> f.blueShift & f.blueMax) * 255.0 / f.blueMax;
    };
    double sum = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::vector<uint8_t> want =
                ExpectedPixel(LocalPixel(frame, kLocal32, kWidth, x, y), kLocal32, f);
            double a[3], b[3];
            components(viewer.Pixel(x, y), a);
            components(want.data(), b);
            for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
        }
    const double mse = sum / (3.0 * kWidth * kHeight);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Session {
    std::unique_ptr<ViewerFeeder> feeder;
    std::unique_ptr<VncViewer> viewer;
};

Session Open(const PixelFormat& format, const ViewerOptions& options, const std::vector<uint8_t>& frame) {
    Session s;
    s.feeder = std::make_unique<ViewerFeeder>(kWidth, kHeight, kLocal32, frame);
    if (!s.feeder->Start()) return s;
    s.viewer = std::make_unique<VncViewer>(
        s.feeder->Port(), options.encodings, format, "",
        VncViewer::Options{options.compressLevel, options.qualityLevel, options.remoteCursor});
    return s;
}

std::string Name(const PixelFormat& f) {
    return std::to_string(f.bitsPerPixel) + "bpp";
}

}  // namespace

// Zlib and Tight (lossless: fills, mono, palette, full colour, gradient; with and without LastRect)
// decode to exactly the translated screen at 8, 16 and 32 bits per pixel, frame after frame on one
// connection.
TEST(VncViewer, LosslessEncodingsDecodeExactlyAtEveryDepth) {
    for (const PixelFormat& format : {kViewer8, kViewer16, kViewer32})
        for (const char* encodings : {"zlib", "tight"}) {
            const std::string where = Name(format) + " " + encodings;
            const std::vector<uint8_t> first = MakeFrame(kLocal32, kWidth, kHeight, Content::Mixed);
            Session s = Open(format, ViewerOptions{encodings, 6, -1, false}, first);
            ASSERT_TRUE(s.viewer && s.viewer->Connected()) << where;
            ASSERT_TRUE(PumpTo(*s.viewer, 1)) << where << " " << s.feeder->Error();
            EXPECT_EQ(FirstDifference(*s.viewer, first, format), "") << where;
            int updates = 1;
            for (Content next : {Content::TextLike, Content::Photo, Content::FewColours, Content::Noise}) {
                const std::vector<uint8_t> frame = MakeFrame(kLocal32, kWidth, kHeight, next, 7);
                s.feeder->SetFrame(frame);
                s.viewer->RequestFull();
                ASSERT_TRUE(PumpTo(*s.viewer, ++updates))
                    << where << " " << ContentName(next) << " " << s.feeder->Error();
                EXPECT_EQ(FirstDifference(*s.viewer, frame, format), "") << where << " " << ContentName(next);
            }
            EXPECT_EQ(s.feeder->Encoding(), std::string(encodings) == "zlib" ? 6 : 7);
            EXPECT_EQ(s.feeder->Error(), "");
        }
}

// Tight with JPEG at qualities 2, 5 and 8 on a picture smooth enough for it: JPEG is used (the picture
// is not exact), higher qualities spend more bytes and come closer to the screen.
TEST(VncViewer, TightJpegStaysCloseToTheScreen) {
    for (const PixelFormat& format : {kViewer16, kViewer32}) {
        const std::vector<uint8_t> frame = MakeSmoothFrame(kLocal32, kWidth, kHeight, format);
        Session lossless = Open(format, ViewerOptions{"tight", 6, -1, false}, frame);
        ASSERT_TRUE(lossless.viewer && lossless.viewer->Connected());
        ASSERT_TRUE(PumpTo(*lossless.viewer, 1));
        ASSERT_EQ(FirstDifference(*lossless.viewer, frame, format), "");
        double previous = 0;
        uint64_t previousBytes = 0;
        for (int quality : {2, 5, 8}) {
            const std::string where = Name(format) + " quality " + std::to_string(quality);
            Session s = Open(format, ViewerOptions{"tight", 6, quality, false}, frame);
            ASSERT_TRUE(s.viewer && s.viewer->Connected()) << where;
            ASSERT_TRUE(PumpTo(*s.viewer, 1)) << where << " " << s.feeder->Error();
            EXPECT_NE(FirstDifference(*s.viewer, frame, format), "") << where << ": JPEG was not used";
            EXPECT_GT(s.feeder->UpdateBytes(), previousBytes) << where;
            previousBytes = s.feeder->UpdateBytes();
            // At 16 bits a step of the picture is four to eight levels of 255, which JPEG's halved colour
            // resolution renders less closely.
            const double psnr = Psnr(*s.viewer, frame, format);
            const double floor = format.bitsPerPixel == 16 ? 18.0 : 23.0;
            EXPECT_GT(psnr, quality == 2 ? floor : floor + 2) << where;
            EXPECT_GT(psnr, previous) << where;
            previous = psnr;
        }
    }
}

// The viewer raises the compression level between two updates: Zlib keeps its stream's first level,
// Tight switches its streams' levels, and both stay decodable.
TEST(VncViewer, LevelChangeMidStream) {
    for (const char* encodings : {"zlib", "tight"}) {
        const std::vector<uint8_t> first = MakeFrame(kLocal32, kWidth, kHeight, Content::Mixed, 1);
        Session s = Open(kViewer32, ViewerOptions{encodings, 1, -1, false}, first);
        ASSERT_TRUE(s.viewer && s.viewer->Connected()) << encodings;
        ASSERT_TRUE(PumpTo(*s.viewer, 1)) << encodings;
        int updates = 1;
        for (int level : {9, 0, 5}) {
            const std::vector<uint8_t> frame =
                MakeFrame(kLocal32, kWidth, kHeight, Content::Mixed, uint32_t(level + 10));
            s.feeder->SetFrame(frame);
            Change(*s.viewer, ViewerOptions{encodings, level, -1, false});
            ASSERT_TRUE(PumpTo(*s.viewer, ++updates))
                << encodings << " level " << level << " " << s.feeder->Error();
            EXPECT_EQ(FirstDifference(*s.viewer, frame, kViewer32), "") << encodings << " level " << level;
        }
    }
}

// Tight, then Hextile, then Tight again on one connection: the Tight streams carry on where they were.
TEST(VncViewer, TightStreamsContinueAcrossAnotherEncoding) {
    for (const PixelFormat& format : {kViewer8, kViewer16, kViewer32}) {
        const std::vector<uint8_t> first = MakeFrame(kLocal32, kWidth, kHeight, Content::Mixed, 1);
        Session s = Open(format, ViewerOptions{"tight", 6, -1, false}, first);
        ASSERT_TRUE(s.viewer && s.viewer->Connected());
        ASSERT_TRUE(PumpTo(*s.viewer, 1));
        int updates = 1;
        const char* sequence[] = {"hextile", "tight", "zlib", "tight"};
        for (const char* encodings : sequence) {
            const std::vector<uint8_t> frame =
                MakeFrame(kLocal32, kWidth, kHeight, Content::Mixed, uint32_t(updates + 20));
            s.feeder->SetFrame(frame);
            Change(*s.viewer, ViewerOptions{encodings, 6, -1, false});
            ASSERT_TRUE(PumpTo(*s.viewer, ++updates))
                << Name(format) << " " << encodings << " " << s.feeder->Error();
            EXPECT_EQ(FirstDifference(*s.viewer, frame, format), "") << Name(format) << " " << encodings;
        }
        EXPECT_EQ(s.feeder->EncodingsUsed(), (std::vector<int>{7, 5, 7, 6, 7}));
    }
}

namespace {

// A 12 × 16 arrow: black inside, white outline, transparent around; `tint` colours the inside.
plat::screen::CursorImage Arrow(uint32_t inside) {
    plat::screen::CursorImage c;
    c.width = 12;
    c.height = 16;
    c.hotX = 1;
    c.hotY = 2;
    c.argb.assign(size_t(c.width) * c.height, 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x <= y && x < c.width; ++x)
            c.argb[size_t(y) * c.width + x] =
                (x == 0 || x == y || y == 15) ? 0xFFFFFFFF : (0xFF000000 | inside);
    return c;
}

}  // namespace

// Cursor shapes: a black-and-white cursor arrives as XCursor, a coloured one as RichCursor, with the
// hot spot, the mask and the colours in the viewer's format, at 8, 16 and 32 bits per pixel.
TEST(VncViewer, CursorShapesReachTheViewer) {
    const std::vector<uint8_t> frame = MakeFrame(kLocal32, kWidth, kHeight, Content::Solid);
    for (const PixelFormat& format : {kViewer8, kViewer16, kViewer32})
        for (uint32_t inside : {0x000000u, 0xC03010u}) {
            const std::string where = Name(format) + (inside ? " colour" : " mono");
            Session s = Open(format, ViewerOptions{"tight", 6, -1, true}, frame);
            ASSERT_TRUE(s.viewer && s.viewer->Connected()) << where;
            ASSERT_TRUE(PumpTo(*s.viewer, 1)) << where;
            const plat::screen::CursorImage cursor = Arrow(inside);
            s.feeder->SetCursor(cursor);
            s.feeder->SetFrame(frame);
            s.viewer->RequestFull();
            ASSERT_TRUE(PumpTo(*s.viewer, 2)) << where << " " << s.feeder->Error();
            const VncViewer::Shape& shape = s.viewer->LastCursorShape();
            ASSERT_EQ(shape.count, 1) << where;
            EXPECT_EQ(shape.xhot, 1);
            EXPECT_EQ(shape.yhot, 2);
            ASSERT_EQ(shape.width, 12);
            ASSERT_EQ(shape.height, 16);
            const int bpp = format.bitsPerPixel / 8;
            ASSERT_EQ(shape.bytesPerPixel, bpp);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 12; ++x) {
                    const uint32_t argb = cursor.argb[size_t(y) * 12 + x];
                    const bool visible = argb != 0;
                    ASSERT_EQ(shape.mask[size_t(y) * 12 + x] != 0, visible)
                        << where << " at " << x << "," << y;
                    if (!visible) continue;
                    const std::vector<uint8_t> want = ExpectedPixel(argb & 0xFFFFFF, kLocal32, format);
                    ASSERT_EQ(0, std::memcmp(&shape.source[(size_t(y) * 12 + x) * bpp], want.data(), bpp))
                        << where << " at " << x << "," << y;
                }
        }
}
