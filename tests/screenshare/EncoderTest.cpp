/*
 * Checks the raw, RRE, CoRRE and Hextile encoders, first through a full decode and then byte by
 * byte. The broad test encodes generated frames, decodes them with an independent decoder and
 * compares each pixel with the expected translation. The others use small frames whose encoded
 * layout can be worked out by hand. An encoder needs both its local and its viewer format before
 * it produces output, and a result of length zero means that nothing was encoded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "CoRREEncoder.h"
#include "EncoderTestSupport.h"
#include "HextileEncoder.h"
#include "RREEncoder.h"
#include "ReferenceDecoder.h"
#include "scrEncoder.h"

using namespace testfmt;

namespace {

// With Hextile's 16-pixel tiles the last column is 77 - 64 = 13 wide and the last row 45 - 32 = 13
// high.
constexpr int kWidth = 77;  // odd sizes: narrow last tiles and short last bands
constexpr int kHeight = 45;

// Numbers follow the encoding number in the rectangle header, with 0 for raw. Anything other than
// 0, 2 and 4 gives Hextile, which the tests ask for as 5.
std::unique_ptr<scrEncoder> MakeEncoder(int encoding) {
    switch (encoding) {
        case 0:
            return std::make_unique<scrEncoder>();
        case 2:
            return std::make_unique<RREEncoder>();
        case 4:
            return std::make_unique<CoRREEncoder>(12345);
        default:
            return std::make_unique<HextileEncoder>();
    }
}

}  // namespace

// Every encoder's output, decoded by the reference decoder, gives the viewer exactly the translated screen:
// for each content, local screen format, viewer format and rectangle, with the output buffer exactly as
// large as the encoder's worst case for that rectangle.
TEST(Encoders, ReferenceDecoderRecoversEveryContentAtEveryDepth) {
    const PixelFormat locals[] = {kLocal32, kLocal16, kLocal8Palette};
    const PixelFormat remotes[] = {kRgb332, kPalette8, kRgb565, kRgb565BE, kRgb888, kBgr888BE};
    const Content contents[] = {Content::Solid, Content::TwoColours, Content::FewColours, Content::Noise,
                                Content::TextLike};
    // The whole screen, a rectangle starting off the tile grid, the single bottom-right pixel, and
    // one row of 33 pixels, which leaves a last tile of one pixel.
    const ScrRect rects[] = {{0, 0, kWidth, kHeight}, {3, 5, 70, 44}, {76, 44, 77, 45}, {17, 0, 50, 1}};
    int checked = 0;
    for (const PixelFormat& local : locals)
        for (const PixelFormat& remote : remotes)
            for (int encoding : {0, 2, 4, 5})
                for (Content content : contents) {
                    // A fresh encoder for each content, so that its sent counter starts at zero
                    // and can be compared with handedOut after the four rectangles.
                    std::unique_ptr<scrEncoder> encoder = MakeEncoder(encoding);
                    ASSERT_TRUE(Prepare(*encoder, local, remote, kWidth, kHeight));
                    const std::vector<uint8_t> frame = MakeFrame(local, kWidth, kHeight, content);
                    const int bpp = remote.bitsPerPixel / 8;
                    ReferenceDecoder decoder(kWidth, kHeight, bpp);
                    uint64_t handedOut = 0;
                    for (const ScrRect& rect : rects) {
                        const std::string where = std::string(encoder->EncodingLabel()) + " " +
                                                  ContentName(content) + " " + FormatName(local) + " -> " +
                                                  FormatName(remote) + " rect " + std::to_string(rect.left) +
                                                  "," + std::to_string(rect.top);
                        // One screen rectangle may go out as several encoded ones, as CoRRE does.
                        // The count is taken before encoding, and the decoding loop below trusts
                        // it.
                        const int count = encoder->RectangleCount(rect);
                        // The capacity is exactly the promised worst case, so an estimate that is
                        // too small shows up as an empty result or a damaged canary.
                        Encoded e = Encode(*encoder, frame, rect,
                                           encoder->WorstCaseSize(rect.Width(), rect.Height()));
                        ASSERT_GT(e.length, 0u) << where;
                        ASSERT_LE(e.length, e.capacity) << where;
                        ASSERT_TRUE(e.CanaryIntact()) << where;
                        handedOut += e.length;
                        size_t at = 0;
                        for (int n = 0; n < count; ++n) {
                            std::string error;
                            size_t used = decoder.DecodeRect(e.bytes.data() + at, e.length - at, error);
                            // Zero means that the decoder rejected the bytes; otherwise it is the
                            // length of this rectangle and leads to the start of the next.
                            ASSERT_GT(used, 0u) << where << ": " << error;
                            at += used;
                        }
                        // Bytes left over here mean that more was written than the announced
                        // rectangles account for.
                        ASSERT_EQ(at, e.length) << where << ": rectangle count and bytes disagree";
                        for (int y = rect.top; y < rect.bottom; ++y)
                            for (int x = rect.left; x < rect.right; ++x) {
                                // The expectation comes from the source frame through the helper's
                                // own translation, not from the encoder's.
                                std::vector<uint8_t> want =
                                    ExpectedPixel(LocalPixel(frame, local, kWidth, x, y), local, remote);
                                ASSERT_EQ(0, std::memcmp(decoder.Pixel(x, y), want.data(), bpp))
                                    << where << " at " << x << "," << y;
                            }
                        ++checked;
                    }
                    // Headers count as sent, since handedOut adds up complete encoded lengths.
                    EXPECT_EQ(encoder->Stats().sent, handedOut);
                }
    // Guards against a loop that silently runs over nothing: 1440 combinations must have been
    // compared.
    EXPECT_EQ(checked, 3 * 6 * 4 * 5 * 4);
}

TEST(Encoders, NothingIsWrittenForEmptyOutsideOrUnfittingRectangles) {
    for (int encoding : {0, 2, 4, 5}) {
        std::unique_ptr<scrEncoder> encoder = MakeEncoder(encoding);
        const std::vector<uint8_t> frame = MakeFrame(kLocal32, kWidth, kHeight, Content::Noise);
        // No formats yet: nothing to translate with.
        EXPECT_EQ(Encode(*encoder, frame, {0, 0, 4, 4}, 4096).length, 0u);
        ASSERT_TRUE(encoder->UseLocalFormat(kLocal32, kWidth, kHeight));
        ASSERT_TRUE(encoder->UseViewerFormat(kRgb888));
        // In order: no width, no height, right edge before the left, left edge below zero, right
        // edge 78 on a 77-pixel screen, bottom edge 46 on a 45-pixel one. Rectangles reaching
        // outside are refused whole, not clipped.
        for (ScrRect rect : {ScrRect{5, 5, 5, 9}, ScrRect{5, 5, 9, 5}, ScrRect{9, 5, 5, 9},
                             ScrRect{-1, 0, 4, 4}, ScrRect{70, 40, 78, 45}, ScrRect{0, 40, 4, 46}}) {
            Encoded e = Encode(*encoder, frame, rect, 1 << 16);
            EXPECT_EQ(e.length, 0u) << encoder->EncodingLabel();
        }
        EXPECT_LE(encoder->WorstCaseSize(0, 10), scrEncoder::kHeaderSize + 4);
        // An output buffer one byte short of a raw rectangle: nothing, and nothing written past it.
        Encoded e = Encode(*encoder, frame, {0, 0, 10, 10}, 10 * 10 * 4 + 11);
        // Raw needs 12 + 400 = 412 bytes and 411 were offered. The result must be empty, not cut
        // short.
        EXPECT_EQ(e.length, 0u) << encoder->EncodingLabel();
        EXPECT_TRUE(e.CanaryIntact()) << encoder->EncodingLabel();
        // A refused viewer format leaves no translation behind.
        EXPECT_FALSE(encoder->UseViewerFormat(PixelFormat{24, 24, 0, 1, 255, 255, 255, 16, 8, 0}));
        // The format accepted earlier is gone as well, so the encoder is back to producing
        // nothing, as it did before any format was set.
        EXPECT_EQ(Encode(*encoder, frame, {0, 0, 4, 4}, 4096).length, 0u);
    }
}

TEST(Hextile, SolidTilesCarryTheirBackgroundOver) {
    HextileEncoder encoder;
    ASSERT_TRUE(encoder.UseLocalFormat(kLocal32, 32, 16));
    ASSERT_TRUE(encoder.UseViewerFormat(kRgb888));
    std::vector<uint8_t> frame = MakeFrame(kLocal32, 32, 16, Content::Solid);
    Encoded e = Encode(encoder, frame, {0, 0, 32, 16}, encoder.WorstCaseSize(32, 16));
    // Two tiles: the first has its flag byte and a 4-byte background, the second only a flag byte.
    ASSERT_EQ(e.length, 12u + 1 + 4 + 1);
    EXPECT_EQ(e.bytes[12], HextileEncoder::kBackgroundSpecified);
    // Local and viewer pixels have the same bytes in this pairing, so the frame can be compared
    // directly.
    EXPECT_EQ(0, std::memcmp(&e.bytes[13], frame.data(), 4));
    // No flags at all: the tile is entirely the background carried over from the tile before it.
    EXPECT_EQ(e.bytes[17], 0);
}

TEST(Hextile, ColouredTileInvalidatesTheForegroundAndNoiseBecomesRaw) {
    // Tile 1: three colours; tile 2: two colours with the same background; tile 3: 16-bit noise.
    constexpr int W = 48, H = 16;
    // Background 0 throughout, with single pixels set so that the size of each subrectangle list
    // is known.
    Frame16 frame(W, H, 0);
    frame.Set(3, 3, 0x1111);
    frame.Set(9, 9, 0x2222);
    frame.Set(20, 4, 0x1111);
    // The fixed seed gives the same noise on every run, as the generator's sequence is laid down
    // by the standard.
    std::mt19937 random(3);
    for (int y = 0; y < H; ++y)
        for (int x = 32; x < 48; ++x) frame.Set(x, y, uint16_t(random()));
    HextileEncoder encoder;
    ASSERT_TRUE(encoder.UseLocalFormat(kLocal16, W, H));
    ASSERT_TRUE(encoder.UseViewerFormat(kRgb565));
    Encoded e = Encode(encoder, frame.bytes, {0, 0, W, H}, encoder.WorstCaseSize(W, H));
    ASSERT_GT(e.length, 0u);
    const uint8_t* p = e.bytes.data() + 12;
    // Three colours in one tile, so each subrectangle has to carry its own pixel and no common
    // foreground is sent.
    EXPECT_EQ(p[0], HextileEncoder::kBackgroundSpecified | HextileEncoder::kAnySubrects |
                        HextileEncoder::kSubrectsColoured);
    EXPECT_EQ(p[3], 2);            // two coloured subrectangles of one pixel
    p += 1 + 2 + 1 + 2 * (2 + 2);  // background, count, two (pixel, xy, wh)
    // The background flag is missing because the value 0 still holds from tile 1. The foreground
    // has to be given, since the coloured tile left none that could be reused.
    EXPECT_EQ(p[0], HextileEncoder::kForegroundSpecified | HextileEncoder::kAnySubrects);
    p += 1 + 2 + 1 + 2;                     // foreground, count, one (xy, wh)
    EXPECT_EQ(p[0], HextileEncoder::kRaw);  // a list longer than the tile's 512 raw bytes
    // The raw tile closes the output: header 12, tiles of 12 and 6 bytes, then 1 + 512, together
    // 543.
    EXPECT_EQ(size_t(p + 1 + 512 - e.bytes.data()), e.length);
}

TEST(CoRRE, SplitsIntoPiecesOfTheMaximumSize) {
    CoRREEncoder encoder(1);
    ASSERT_TRUE(encoder.UseLocalFormat(kLocal32, 60, 40));
    ASSERT_TRUE(encoder.UseViewerFormat(kRgb888));
    const ScrRect rect{0, 0, 50, 30};
    // Pieces are at most 24 by 24 here, so 50 by 30 needs three columns and two rows.
    EXPECT_EQ(encoder.RectangleCount(rect), 6);
    std::vector<uint8_t> frame = MakeFrame(kLocal32, 60, 40, Content::FewColours);
    Encoded e = Encode(encoder, frame, rect, encoder.WorstCaseSize(60, 40));
    ReferenceDecoder decoder(60, 40, 4);
    // Pieces go row by row from left to right; the last column is 2 wide and the last row 6 high.
    const ScrRect expected[6] = {{0, 0, 24, 24},  {24, 0, 48, 24},  {48, 0, 50, 24},
                                 {0, 24, 24, 30}, {24, 24, 48, 30}, {48, 24, 50, 30}};
    size_t at = 0;
    for (const ScrRect& piece : expected) {
        const uint8_t* h = e.bytes.data() + at;
        // The header holds x, y, width and height as 16-bit big-endian numbers, while ScrRect
        // wants right and bottom edges, hence the sums.
        EXPECT_EQ((ScrRect{h[0] << 8 | h[1], h[2] << 8 | h[3], (h[0] << 8 | h[1]) + (h[4] << 8 | h[5]),
                           (h[2] << 8 | h[3]) + (h[6] << 8 | h[7])}),
                  piece);
        std::string error;
        size_t used = decoder.DecodeRect(h, e.length - at, error);
        ASSERT_GT(used, 0u) << error;
        at += used;
    }
    EXPECT_EQ(at, e.length);

    // Left pending, those statistics would be taken up by the count further down, which could then
    // move the piece size away from the one just set.
    encoder.RectangleCount(rect);  // takes up the statistics of the split encode above
    encoder.SetMaximumSize(0, 0);  // kept within 8..255, so splitting always ends
    EXPECT_EQ(encoder.MaximumWidth(), CoRREEncoder::kMinPiece);
    // With pieces of 8 by 8, 50 pixels need 7 columns and 30 need 4 rows.
    EXPECT_EQ(encoder.RectangleCount(rect), 7 * 4);
}

TEST(RRE, BackgroundAndRawFallback) {
    // 8-bit: the most frequent value, not the first pixel, is the background.
    std::vector<uint8_t> frame(16 * 4, 2);
    // Two single pixels stand out from 62 others. Taking the first pixel as background would turn
    // nearly the whole frame into subrectangles.
    frame[0] = 1;
    frame[5] = 7;
    RREEncoder encoder;
    ASSERT_TRUE(encoder.UseLocalFormat(kLocal8Palette, 16, 4));
    ASSERT_TRUE(encoder.UseViewerFormat(kPalette8));
    Encoded e = Encode(encoder, frame, {0, 0, 16, 4}, encoder.WorstCaseSize(16, 4));
    // Header, 4-byte count, background pixel, then for each subrectangle one pixel and 8 bytes of
    // position and size: 35 bytes, against 76 for raw.
    ASSERT_EQ(e.length, 12u + 4 + 1 + 2 * (1 + 8));
    // The encoding number fills bytes 8 to 11 in big-endian order, so a small value shows in the
    // last of them. The count in bytes 12 to 15 is read the same way.
    EXPECT_EQ(e.bytes[11], RREEncoder::kEncoding);
    EXPECT_EQ(e.bytes[15], 2);  // two subrectangles
    EXPECT_EQ(e.bytes[16], 2);  // background

    // Noise cannot be beaten: sent as Raw, encoding 0 in the header.
    std::vector<uint8_t> noise = MakeFrame(kLocal32, 16, 16, Content::Noise);
    RREEncoder rre;
    ASSERT_TRUE(rre.UseLocalFormat(kLocal32, 16, 16));
    ASSERT_TRUE(rre.UseViewerFormat(kRgb888));
    Encoded raw = Encode(rre, noise, {0, 0, 16, 16}, rre.WorstCaseSize(16, 16));
    // The fallback costs exactly the raw size, 12 + 1024 bytes, with no trace of the abandoned
    // attempt.
    EXPECT_EQ(raw.length, 12u + 16 * 16 * 4);
    EXPECT_EQ(0, std::memcmp(&raw.bytes[8], "\0\0\0\0", 4));
    // The data counter leaves out the 12-byte header that the sent counter includes. Both must
    // describe the raw rectangle that went out, not the attempt before it.
    EXPECT_EQ(rre.Stats().data, 16u * 16 * 4);
    EXPECT_EQ(rre.Stats().sent, raw.length);
}
