/*
 * Checks that cursor images become the right bytes for the viewer, or the right pixels in the
 * frame when the pointer is painted by the sender. The shape tests set up an encoder with a local
 * and a viewer format, allow one or both cursor encodings, and inspect either the built shape or
 * the number of bytes queued on a socket that is never connected. A built shape is a 12-byte
 * header, then colour data, then a visibility mask. One test needs a running X server and skips
 * itself otherwise; the last calls the painting function directly, without an encoder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "CursorPainter.h"
#include "EncoderTestSupport.h"
#include "ScrSocket.h"
#include "base/ByteOrder.h"
#include "scrEncoder.h"
#include "screen/CursorImage.h"

using namespace testfmt;
using plat::screen::CursorImage;

namespace {

// A 32 × 32 arrow: white outline, `inside` filling, transparent elsewhere; hot spot (3, 4).
CursorImage Arrow(uint32_t inside) {
    CursorImage c;
    c.width = c.height = 32;
    c.hotX = 3;
    c.hotY = 4;
    c.argb.assign(32 * 32, 0);
    // Row y reaches column y / 2, so row 4 is white, filling, white, while rows 0 to 3 are outline
    // only. Row 23 ends at column 11, and rows 24 to 31 stay transparent.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x <= y / 2; ++x)
            c.argb[size_t(y) * 32 + x] = (x == 0 || x == y / 2) ? 0xFFFFFFFF : 0xFF000000 | inside;
    return c;
}

// Hands out a fixed image in place of a real display cursor; a null pointer plays the display that
// has no cursor to give.
class Source : public plat::screen::CursorImageSource {
public:
    explicit Source(const CursorImage* image) : image_(image) {}
    bool Current(CursorImage& image) override {
        if (!image_) return false;
        image = *image_;
        return true;
    }

private:
    // Not owned. The image must outlive this object, and a change to it shows up at the next call
    // of Current.
    const CursorImage* image_;
};

// Rows are padded to whole bytes and the leftmost pixel is the highest bit. With width 32 a row
// takes 4 bytes, so x = 10 is tested in byte 1 of its row with mask 0x20.
bool Bit(const uint8_t* rows, int x, int y, int width) {
    return rows[y * ((width + 7) / 8) + x / 8] & (0x80 >> (x % 8));
}

// Returns void because the ASSERT macros leave the function with a plain return.
void Prepare(scrEncoder& encoder, const PixelFormat& remote) {
    ASSERT_TRUE(encoder.UseLocalFormat(kLocal32, 64, 64));
    ASSERT_TRUE(encoder.UseViewerFormat(remote));
}

}  // namespace

TEST(CursorShape, BlackAndWhiteCursorGoesAsXCursor) {
    scrEncoder encoder;
    Prepare(encoder, kRgb888);
    // With both encodings allowed the two-colour form must win: 274 bytes here, against 4236 for
    // full 32-bit pixels with a mask.
    encoder.AllowXCursor(true);
    encoder.AllowRichCursor(true);
    const CursorImage arrow = Arrow(0x000000);
    std::vector<uint8_t> shape;
    ASSERT_TRUE(encoder.BuildCursorShape(arrow, shape));
    // Header, two RGB colours, then bitmap and mask of 32 rows with 4 bytes each.
    ASSERT_EQ(shape.size(), 12u + 6 + 128 + 128);
    EXPECT_EQ(GetU16BE(&shape[0]), 3);
    EXPECT_EQ(GetU16BE(&shape[2]), 4);
    EXPECT_EQ(GetU16BE(&shape[4]), 32);
    EXPECT_EQ(GetU16BE(&shape[6]), 32);
    EXPECT_EQ(int32_t(GetU32BE(&shape[8])), scrEncoder::kEncodingXCursor);
    // Foreground first, then background, one byte per component whatever the viewer's pixel
    // format.
    const uint8_t colours[6] = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(&shape[12], colours, 6));
    const uint8_t* bitmap = &shape[18];
    const uint8_t* mask = bitmap + 128;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = arrow.argb[size_t(y) * 32 + x];
            ASSERT_EQ(Bit(mask, x, y, 32), p != 0) << x << "," << y;
            ASSERT_EQ(Bit(bitmap, x, y, 32), p == 0xFF000000) << x << "," << y;  // black is the foreground
        }
}

TEST(CursorShape, RichCursorCarriesTranslatedPixels) {
    // The black arrow would fit the two-colour form too, but with only the rich form allowed both
    // arrows have to arrive as pixels.
    for (uint32_t inside : {0x000000u, 0x20C040u}) {
        scrEncoder encoder;
        Prepare(encoder, kRgb565BE);
        encoder.AllowRichCursor(true);
        const CursorImage arrow = Arrow(inside);
        std::vector<uint8_t> shape;
        ASSERT_TRUE(encoder.BuildCursorShape(arrow, shape));
        ASSERT_EQ(shape.size(), 12u + 32 * 32 * 2 + 128);
        EXPECT_EQ(GetU16BE(&shape[6]), 32);  // the image's own height
        EXPECT_EQ(int32_t(GetU32BE(&shape[8])), scrEncoder::kEncodingRichCursor);
        // The mask follows the pixels, which take 2 bytes each in this viewer format.
        const uint8_t* mask = &shape[12 + 32 * 32 * 2];
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t p = arrow.argb[size_t(y) * 32 + x];
                ASSERT_EQ(Bit(mask, x, y, 32), p != 0);
                // Pixels hidden by the mask may hold any colour, so only visible ones are
                // compared.
                if (!p) continue;
                // The alpha byte is cut off before translation; visibility travels in the mask
                // alone.
                const std::vector<uint8_t> want = ExpectedPixel(p & 0xFFFFFF, kLocal32, kRgb565BE);
                ASSERT_EQ(0, std::memcmp(&shape[12 + (size_t(y) * 32 + x) * 2], want.data(), 2))
                    << x << "," << y;
            }
    }
}

// Half-transparent pixels count as visible from half opacity on; anything coloured makes the cursor a
// colour one.
TEST(CursorShape, ColourCursorWithOnlyXCursorFallsBackToTheEmptyShape) {
    CursorImage arrow = Arrow(0x000000);
    arrow.argb[0] = 0x7F102030;  // below half opacity: invisible, does not make it a colour cursor
    {
        scrEncoder encoder;
        Prepare(encoder, kRgb888);
        encoder.AllowXCursor(true);
        std::vector<uint8_t> shape;
        EXPECT_TRUE(encoder.BuildCursorShape(arrow, shape));
        // 0x80 is the first alpha that counts as visible. The pixel is neither black nor white, so
        // two colours no longer suffice and no shape can be built for this viewer.
        arrow.argb[0] = 0x80102030;
        EXPECT_FALSE(encoder.BuildCursorShape(arrow, shape));

        ScrSocket queue;  // never connected: only its queue is used
        Source source(&arrow);
        // A refused shape must leave the queue untouched, so that the empty shape can be sent in
        // its place. That one is the bare 12-byte header.
        EXPECT_FALSE(encoder.WriteCursorShape(&queue, source));
        EXPECT_EQ(queue.QueuedBytes(), 0u);
        EXPECT_TRUE(encoder.WriteEmptyCursorShape(&queue));
        EXPECT_EQ(queue.QueuedBytes(), 12u);
    }
    // No shapes wanted, or no cursor to be had: nothing.
    scrEncoder encoder;
    Prepare(encoder, kRgb888);
    ScrSocket queue;
    Source none(nullptr), some(&arrow);
    // No cursor encoding has been allowed yet, so even a usable source yields nothing.
    EXPECT_FALSE(encoder.ViewerDrawsCursor());
    EXPECT_FALSE(encoder.WriteCursorShape(&queue, some));
    encoder.AllowRichCursor(true);
    EXPECT_TRUE(encoder.ViewerDrawsCursor());
    EXPECT_FALSE(encoder.WriteCursorShape(&queue, none));
    EXPECT_EQ(queue.QueuedBytes(), 0u);
    EXPECT_TRUE(encoder.WriteCursorShape(&queue, some));
    // Full-colour pixels take 4 bytes each in this format: 12 + 4096 + 128 = 4236 bytes.
    EXPECT_EQ(queue.QueuedBytes(), 12u + 32 * 32 * 4 + 128);
    CursorImage empty;
    std::vector<uint8_t> shape;
    // An image without pixels is refused even though the rich form is allowed.
    EXPECT_FALSE(encoder.BuildCursorShape(empty, shape));
}

// The X server's own cursor, read through XFixes, makes a shape.
TEST(CursorShape, TheDisplaysCursorMakesAShape) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    plat::screen::XCursorImageSource source;
    CursorImage image;
    ASSERT_TRUE(source.Current(image));
    ASSERT_GT(image.width, 0);
    ASSERT_GT(image.height, 0);
    // One value per pixel with no row padding, which is what indexing by y * width + x relies on.
    EXPECT_EQ(image.argb.size(), size_t(image.width) * size_t(image.height));
    EXPECT_LT(image.hotX, image.width);
    EXPECT_LT(image.hotY, image.height);
    scrEncoder encoder;
    Prepare(encoder, kRgb888);
    encoder.AllowRichCursor(true);
    ScrSocket queue;
    EXPECT_TRUE(encoder.WriteCursorShape(&queue, source));
    // More than a bare header, so it was not the empty shape that was queued.
    EXPECT_GT(queue.QueuedBytes(), 12u);
}

// For viewers without shapes the pointer is painted into their pixels, blended by its alpha and clipped
// to the screen; a viewer that asked for shapes is the one that draws it.
TEST(CursorShape, PaintingThePointerIntoAScreenImage) {
    CursorImage cursor;
    cursor.width = 4;
    cursor.height = 2;
    cursor.hotX = 1;
    cursor.hotY = 1;
    cursor.argb = {0xFFFF0000, 0x00000000, 0x80FFFFFF, 0xFF00FF00,
                   0xFF0000FF, 0xFF000000, 0xFFFFFFFF, 0xFF808080};
    for (const PixelFormat& f : {kLocal32, kLocal16}) {
        // Scales each component to the format's range, rounding to nearest: 0x80 with a maximum of
        // 31 gives (128 * 31 + 127) / 255 = 16.
        auto pack = [&f](uint32_t rgb) {
            auto part = [](uint32_t v, uint32_t max) { return (v * max + 127) / 255; };
            return part(rgb >> 16 & 0xFF, f.redMax) << f.redShift |
                   part(rgb >> 8 & 0xFF, f.greenMax) << f.greenShift |
                   part(rgb & 0xFF, f.blueMax) << f.blueShift;
        };
        const FrameLayout layout{8, 4, f.bitsPerPixel / 8};
        std::vector<uint8_t> frame = MakeFrame(f, 8, 4, Content::Solid);
        // The frame is one solid colour, so a single pixel read before painting gives the
        // background everywhere.
        const uint32_t under = LocalPixel(frame, f, 8, 0, 0);
        // The hot spot (1, 1) lands on the pointer position (2, 2), which puts the image's
        // top-left corner at (1, 1). The returned rectangle has exclusive right and bottom edges.
        EXPECT_EQ(PaintCursor(frame.data(), layout, f, cursor, ScrPoint{2, 2}), (ScrRect{1, 1, 5, 3}));
        EXPECT_EQ(LocalPixel(frame, f, 8, 1, 1), pack(0xFF0000));
        EXPECT_EQ(LocalPixel(frame, f, 8, 2, 1), under);  // transparent
        EXPECT_NE(LocalPixel(frame, f, 8, 3, 1), under);  // half over the background
        // The last cursor pixel, column 3 of row 1, which proves that the second row is read from
        // the right offset.
        EXPECT_EQ(LocalPixel(frame, f, 8, 4, 2), pack(0x808080));
        EXPECT_EQ(LocalPixel(frame, f, 8, 5, 1), under);
        // Hanging over the top-left corner: only what lies on the screen.
        EXPECT_EQ(PaintCursor(frame.data(), layout, f, cursor, ScrPoint{0, 0}), (ScrRect{0, 0, 3, 1}));
        // Columns -10 to -7 are all off the screen, so the result is the empty rectangle.
        EXPECT_EQ(PaintCursor(frame.data(), layout, f, cursor, ScrPoint{-9, 0}), ScrRect{});
    }
}
