// Zlib, ZlibHex and Tight: structure and edge cases, decoded where possible by the reference decoder
// (the pixel-exact Tight checks run against a real viewer library in VncViewerTest).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>

#include "DeflateStream.h"
#include "EncoderTestSupport.h"
#include "LoopbackPair.h"
#include "ReferenceDecoder.h"
#include "base/ByteOrder.h"
#include "scrEncodeTight.h"
#include "scrEncodeZlib.h"
#include "scrEncodeZlibHex.h"

using namespace testfmt;

namespace {

// ZlibHex tile subencoding bits as the wire carries them (Hextile's, then ZlibRaw and ZlibHex).
enum : uint8_t {
    kWireRaw = 1,
    kWireBackground = 2,
    kWireForeground = 4,
    kWireAnySubrects = 8,
    kWireZlibRaw = 32,
    kWireZlibHex = 64,
};

}  // namespace

// Zlib, ZlibHex and Tight through the reference decoder: every content, screen format, viewer format
// (byte orders too) and rectangle, one decoder per connection so the inflate streams carry over from
// rectangle to rectangle, output buffers exactly of the worst-case size.
TEST(CompressingEncoders, ReferenceDecoderRecoversEveryContentAtEveryDepth) {
    constexpr int W = 77, H = 45;
    const PixelFormat locals[] = {kLocal32, kLocal16, kLocal8Palette};
    const PixelFormat remotes[] = {kRgb332, kPalette8, kRgb565, kRgb565BE, kRgb888, kBgr888BE};
    const Content contents[] = {Content::Solid, Content::TwoColours, Content::FewColours,
                                Content::Noise, Content::TextLike,   Content::Photo};
    const ScrRect rects[] = {{0, 0, W, H}, {3, 5, 70, 44}, {76, 44, 77, 45}, {17, 0, 50, 1}, {0, 0, 5, 3}};
    std::set<int> subencodings;
    for (const PixelFormat& local : locals)
        for (const PixelFormat& remote : remotes)
            for (int encoding : {6, 7, 8}) {
                std::unique_ptr<scrEncoder> encoder;
                if (encoding == 6)
                    encoder = std::make_unique<scrEncodeZlib>();
                else if (encoding == 7)
                    encoder = std::make_unique<scrEncodeTight>();
                else
                    encoder = std::make_unique<scrEncodeZlibHex>();
                ASSERT_TRUE(Prepare(*encoder, local, remote, W, H));
                const int bpp = remote.bitsPerPixel / 8;
                ReferenceDecoder decoder(W, H, bpp);
                decoder.UseFormat(encoder->Translator().TranslatedFormat());
                uint64_t handedOut = 0;
                for (Content content : contents) {
                    const std::vector<uint8_t> frame = MakeFrame(local, W, H, content);
                    for (const ScrRect& rect : rects) {
                        const std::string where = std::string(encoder->EncodingLabel()) + " " +
                                                  ContentName(content) + " " + FormatName(local) + " -> " +
                                                  FormatName(remote) + " rect " + std::to_string(rect.left) +
                                                  "," + std::to_string(rect.top);
                        const int count = encoder->RectangleCount(rect);
                        Encoded e = Encode(*encoder, frame, rect,
                                           encoder->WorstCaseSize(rect.Width(), rect.Height()));
                        ASSERT_GT(e.length, 0u) << where;
                        ASSERT_TRUE(e.CanaryIntact()) << where;
                        handedOut += e.length;
                        size_t at = 0;
                        for (int n = 0; n < count; ++n) {
                            std::string error;
                            const size_t used = decoder.DecodeRect(e.bytes.data() + at, e.length - at, error);
                            ASSERT_GT(used, 0u) << where << ": " << error;
                            at += used;
                        }
                        ASSERT_EQ(at, e.length) << where;
                        for (int y = rect.top; y < rect.bottom; ++y)
                            for (int x = rect.left; x < rect.right; ++x) {
                                const std::vector<uint8_t> want =
                                    ExpectedPixel(LocalPixel(frame, local, W, x, y), local, remote);
                                ASSERT_EQ(0, std::memcmp(decoder.Pixel(x, y), want.data(), bpp))
                                    << where << " at " << x << "," << y;
                            }
                    }
                }
                EXPECT_EQ(encoder->Stats().sent, handedOut) << encoder->EncodingLabel();
                for (int s : decoder.ZlibHexSubencodings()) subencodings.insert(s);
            }
    // The ZlibHex cases the run went through: raw, plain, ZlibRaw and compressed subrectangle lists.
    EXPECT_TRUE(subencodings.count(kWireRaw));
    EXPECT_TRUE(subencodings.count(kWireZlibRaw));
    EXPECT_TRUE(subencodings.count(0) || subencodings.count(2));
    bool compressedList = false;
    for (int s : subencodings) compressedList |= (s & kWireZlibHex) && (s & kWireAnySubrects);
    EXPECT_TRUE(compressedList);
}

TEST(Zlib, BandsRawBandsAndTheStreamLevel) {
    EXPECT_EQ(scrEncodeZlib::BandRows(1024), 8);
    EXPECT_EQ(scrEncodeZlib::BandRows(5000), 2);
    EXPECT_EQ(scrEncodeZlib::BandRows(100), 81);

    scrEncodeZlib zlib;
    ASSERT_TRUE(Prepare(zlib, kLocal32, kRgb888, 1100, 20));
    EXPECT_EQ(zlib.RectangleCount({0, 0, 1024, 20}), 3);
    // 4 × 1 pixels at 32 bits: 16 bytes, sent raw.
    const std::vector<uint8_t> frame = MakeFrame(kLocal32, 1100, 20, Content::TextLike);
    Encoded raw = Encode(zlib, frame, {0, 0, 4, 1}, zlib.WorstCaseSize(4, 1));
    ASSERT_EQ(raw.length, 12u + 16);
    EXPECT_EQ(GetU32BE(&raw.bytes[8]), 0u);
    // Three bands of 8, 8 and 4 rows, one after another.
    Encoded bands = Encode(zlib, frame, {0, 0, 1024, 20}, zlib.WorstCaseSize(1024, 20));
    ASSERT_GT(bands.length, 0u);
    ReferenceDecoder decoder(1100, 20, 4);
    size_t at = 0;
    for (int top : {0, 8, 16}) {
        EXPECT_EQ(GetU16BE(&bands.bytes[at + 2]), top);
        EXPECT_EQ(GetU16BE(&bands.bytes[at + 6]), top == 16 ? 4 : 8);
        std::string error;
        const size_t used = decoder.DecodeRect(bands.bytes.data() + at, bands.length - at, error);
        ASSERT_GT(used, 0u) << error;
        at += used;
    }
    EXPECT_EQ(at, bands.length);

    // A level change after the first rectangle leaves the existing stream's level alone: the same
    // bytes come out as from an encoder that stayed at the first level.
    scrEncodeZlib changed, stayed;
    for (scrEncodeZlib* e : {&changed, &stayed}) {
        ASSERT_TRUE(Prepare(*e, kLocal32, kRgb888, 1100, 20));
        e->UseCompressionLevel(1);
        Encode(*e, frame, {0, 0, 300, 20}, e->WorstCaseSize(300, 20));
    }
    changed.UseCompressionLevel(9);
    const std::vector<uint8_t> second = MakeFrame(kLocal32, 1100, 20, Content::FewColours);
    Encoded a = Encode(changed, second, {0, 0, 1100, 20}, changed.WorstCaseSize(1100, 20));
    Encoded b = Encode(stayed, second, {0, 0, 1100, 20}, stayed.WorstCaseSize(1100, 20));
    ASSERT_EQ(a.length, b.length);
    EXPECT_EQ(0, std::memcmp(a.bytes.data(), b.bytes.data(), a.length));
}

TEST(Zlib, TooSmallAnOutputBufferTouchesNothing) {
    scrEncodeZlib zlib;
    ASSERT_TRUE(Prepare(zlib, kLocal32, kRgb888, 64, 64));
    const std::vector<uint8_t> frame = MakeFrame(kLocal32, 64, 64, Content::Noise);
    Encoded e = Encode(zlib, frame, {0, 0, 64, 64}, 64 * 64 * 4);
    EXPECT_EQ(e.length, 0u);
    EXPECT_TRUE(e.CanaryIntact());
    EXPECT_FALSE(zlib.Broken());
    // The stream was never fed, so the next, well-sized rectangle still decodes from a fresh inflater.
    Encoded ok = Encode(zlib, frame, {0, 0, 64, 64}, zlib.WorstCaseSize(64, 64));
    ReferenceDecoder decoder(64, 64, 4);
    std::string error;
    EXPECT_GT(decoder.DecodeRect(ok.bytes.data(), ok.length, error), 0u) << error;
}

TEST(ZlibHex, TileCases) {
    // Decodes one rectangle of `frame` (`bpp` bytes a pixel on both sides) and compares every pixel.
    auto decodesExactly = [](const Encoded& e, const std::vector<uint8_t>& frame, int w, int h, int bpp) {
        ReferenceDecoder decoder(w, h, bpp);
        std::string error;
        if (decoder.DecodeRect(e.bytes.data(), e.length, error) != e.length)
            return ::testing::AssertionFailure() << error;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::memcmp(decoder.Pixel(x, y), &frame[(size_t(y) * w + x) * bpp], bpp) != 0)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        return ::testing::AssertionSuccess();
    };
    // A 4 × 4 noise tile: raw at 8 bits (16 bytes), ZlibRaw at 16 bits (32 bytes).
    for (const PixelFormat& f : {kRgb332, kRgb565}) {
        const PixelFormat local = f.bitsPerPixel == 8 ? kLocal8Palette : kLocal16;
        scrEncodeZlibHex encoder;
        ASSERT_TRUE(Prepare(encoder, local, f.bitsPerPixel == 8 ? kPalette8 : f, 4, 4));
        const std::vector<uint8_t> frame = MakeFrame(local, 4, 4, Content::Noise, 5);
        Encoded e = Encode(encoder, frame, {0, 0, 4, 4}, encoder.WorstCaseSize(4, 4));
        ASSERT_GT(e.length, 12u);
        EXPECT_EQ(e.bytes[12], f.bitsPerPixel == 8 ? kWireRaw : kWireZlibRaw) << FormatName(f);
        EXPECT_TRUE(decodesExactly(e, frame, 4, 4, f.bitsPerPixel / 8)) << FormatName(f);
    }
    // Dots of one colour on a background: 24 of them make 49 bytes of subrectangle data, deflated, with
    // the background, foreground and subrectangle bits kept; 16 make 33 bytes, sent plain.
    for (int rows : {3, 2}) {
        Frame16 dots(16, 16, 0x1234);
        for (int y = 0; y < rows * 4; y += 4)
            for (int x = 0; x < 16; x += 2) dots.Set(x, y, 0x4321);
        scrEncodeZlibHex encoder;
        ASSERT_TRUE(Prepare(encoder, kLocal16, kRgb565, 16, 16));
        Encoded e = Encode(encoder, dots.bytes, {0, 0, 16, 16}, encoder.WorstCaseSize(16, 16));
        const uint8_t plain = kWireBackground | kWireForeground | kWireAnySubrects;
        EXPECT_EQ(e.bytes[12], rows == 3 ? plain | kWireZlibHex : plain) << rows << " rows of dots";
        EXPECT_TRUE(decodesExactly(e, dots.bytes, 16, 16, 2)) << rows << " rows of dots";
    }
}

// With a socket, ZlibHex sends its header at once and the tiles row by row once more than 1400 bytes
// wait; what the viewer reads decodes to the screen.
TEST(ZlibHex, RowsGoToTheSocketAsTheyFill) {
    constexpr int W = 200, H = 64;
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    scrEncodeZlibHex encoder;
    ASSERT_TRUE(Prepare(encoder, kLocal32, kRgb888, W, H));
    const std::vector<uint8_t> frame = MakeFrame(kLocal32, W, H, Content::Noise, 9);
    std::vector<uint8_t> dest(encoder.WorstCaseSize(W, H));
    const size_t left =
        encoder.EncodeRectQueued(frame.data(), pair.server.get(), dest.data(), dest.size(), {0, 0, W, H});
    EXPECT_GT(pair.server->QueuedBytes(), 12u);
    EXPECT_LE(left, 1400 + encoder.WorstCaseSize(W, 16));
    std::vector<uint8_t> wire(encoder.Stats().sent);
    std::thread reader([&] { EXPECT_TRUE(pair.viewer.ReadFully(wire.data(), wire.size())); });
    EXPECT_TRUE(pair.server->SendFully(dest.data(), left));
    reader.join();
    ReferenceDecoder decoder(W, H, 4);
    std::string error;
    ASSERT_EQ(decoder.DecodeRect(wire.data(), wire.size(), error), wire.size()) << error;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(
                0, std::memcmp(decoder.Pixel(x, y),
                               ExpectedPixel(LocalPixel(frame, kLocal32, W, x, y), kLocal32, kRgb888).data(),
                               4));
}

namespace {

// The Tight rectangles of an update, walked by their lengths (no pixels decoded).
struct TightPiece {
    ScrRect rect;
    int32_t encoding = 0;
    uint8_t control = 0;
    std::vector<uint8_t> head;  // the bytes after the control byte up to the data
};

size_t CompactLength(const uint8_t* p, size_t& used) {
    size_t length = p[0] & 0x7F;
    used = 1;
    if (p[0] & 0x80) {
        length |= size_t(p[1] & 0x7F) << 7;
        used = 2;
        if (p[1] & 0x80) {
            length |= size_t(p[2]) << 14;
            used = 3;
        }
    }
    return length;
}

// Walks `length` bytes of Tight rectangles with pixels of `bpp` bytes on the wire (3 when packed).
std::vector<TightPiece> WalkTight(const uint8_t* data, size_t length, int wireBpp, int rawBpp,
                                  std::string& error) {
    std::vector<TightPiece> pieces;
    size_t at = 0;
    while (at < length) {
        TightPiece piece;
        const uint8_t* h = data + at;
        piece.rect = ScrRect{GetU16BE(h), GetU16BE(h + 2), GetU16BE(h) + GetU16BE(h + 4),
                             GetU16BE(h + 2) + GetU16BE(h + 6)};
        piece.encoding = int32_t(GetU32BE(h + 8));
        at += 12;
        const int w = piece.rect.Width(), hgt = piece.rect.Height();
        if (piece.encoding == 0) {
            at += size_t(w) * hgt * rawBpp;
            pieces.push_back(piece);
            continue;
        }
        if (piece.encoding != 7) return error = "not Tight", pieces;
        piece.control = data[at++];
        size_t used = 0;
        if (piece.control == scrEncodeTight::kFill) {
            at += wireBpp;
        } else if (piece.control == scrEncodeTight::kJpeg) {
            at += CompactLength(data + at, used);
            at += used;
        } else {
            size_t raw = size_t(w) * hgt * wireBpp;
            const size_t headStart = at;
            if (piece.control & 0x40) {
                const uint8_t filter = data[at++];
                if (filter == scrEncodeTight::kFilterPalette) {
                    const int colours = data[at++] + 1;
                    at += size_t(colours) * wireBpp;
                    raw = colours == 2 ? size_t(hgt) * ((w + 7) / 8) : size_t(w) * hgt;
                }
            }
            piece.head.assign(data + headStart, data + at);
            if (raw < 12) {
                at += raw;
            } else {
                const size_t n = CompactLength(data + at, used);
                at += used + n;
            }
        }
        pieces.push_back(piece);
    }
    if (at != length) error = "pieces overrun the data";
    return pieces;
}

// A 200 × 200 screen of noise with a uniform 64 × 64 square at (64, 64).
std::vector<uint8_t> SquareOnNoise() {
    std::vector<uint8_t> frame = MakeFrame(kLocal32, 200, 200, Content::Noise, 4);
    const uint32_t white = 0xFFFFFF;
    for (int y = 64; y < 128; ++y)
        for (int x = 64; x < 128; ++x) std::memcpy(&frame[(size_t(y) * 200 + x) * 4], &white, 4);
    return frame;
}

}  // namespace

TEST(Tight, CompactLengthAndShortData) {
    uint8_t out[3];
    EXPECT_EQ(scrEncodeTight::PutCompactLength(out, 127), 1u);
    EXPECT_EQ(out[0], 127);
    ASSERT_EQ(scrEncodeTight::PutCompactLength(out, 200), 2u);
    EXPECT_EQ(out[0], 0xC8);
    EXPECT_EQ(out[1], 0x01);
    ASSERT_EQ(scrEncodeTight::PutCompactLength(out, 16384), 3u);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x80);
    EXPECT_EQ(out[2], 0x01);

    // A two-colour 8-bit rectangle: mono form, palette background then foreground; its 11 bytes of
    // bitmap go uncompressed without a length, 12 and more are compressed behind one.
    for (int rows : {11, 12}) {
        std::vector<uint8_t> frame(size_t(8) * rows, 3);
        frame[5] = 9;
        scrEncodeTight tight;
        ASSERT_TRUE(Prepare(tight, kLocal8Palette, kPalette8, 8, rows));
        Encoded e = Encode(tight, frame, {0, 0, 8, rows}, tight.WorstCaseSize(8, rows));
        ASSERT_GT(e.length, 12u);
        const uint8_t* p = e.bytes.data() + 12;
        EXPECT_EQ(p[0], scrEncodeTight::kMonoStream);
        EXPECT_EQ(p[1], scrEncodeTight::kFilterPalette);
        EXPECT_EQ(p[2], 1);
        EXPECT_EQ(p[3], 3);  // background: the more frequent colour
        EXPECT_EQ(p[4], 9);
        if (rows == 11) {
            ASSERT_EQ(e.length, 12u + 5 + 11);
            EXPECT_EQ(p[5], 0x04);  // row 0: the sixth pixel differs
            EXPECT_EQ(p[6], 0x00);
        } else {
            size_t used = 0;
            EXPECT_EQ(e.length, 12 + 5 + CompactLength(p + 5, used) + used);
        }
    }
}

TEST(Tight, SplittingAndSolidAreas) {
    scrEncodeTight tight;
    ASSERT_TRUE(Prepare(tight, kLocal32, kRgb888, 200, 200));
    tight.UseCompressionLevel(0);
    EXPECT_EQ(tight.RectangleCount({0, 0, 100, 100}), 4 * 7);  // pieces of 32 × 16
    tight.AllowLastRect(true);
    EXPECT_EQ(tight.RectangleCount({0, 0, 100, 100}), 0);
    EXPECT_EQ(tight.RectangleCount({0, 0, 60, 60}), 2 * 4);

    // A white 100 × 100 rectangle with LastRect: one fill of all of it, and nothing left for the caller.
    {
        const std::vector<uint8_t> white = MakeFrame(kLocal32, 200, 200, Content::Solid);
        LoopbackPair pair;
        ASSERT_TRUE(pair.Open());
        std::vector<uint8_t> dest(tight.WorstCaseSize(0, 0));
        EXPECT_EQ(tight.EncodeRectQueued(white.data(), pair.server.get(), dest.data(), dest.size(),
                                         {0, 0, 100, 100}),
                  0u);
        EXPECT_EQ(pair.server->QueuedBytes(), 12u + 1 + 3);
    }

    // The square on noise, level 6: above, left, the square as a fill, right, below.
    scrEncodeTight six;
    ASSERT_TRUE(Prepare(six, kLocal32, kRgb888, 200, 200));
    six.AllowLastRect(true);
    const std::vector<uint8_t> frame = SquareOnNoise();
    Encoded e = Encode(six, frame, {0, 0, 200, 200}, size_t(200) * 200 * 4 * 2);
    ASSERT_GT(e.length, 0u);
    std::string error;
    const std::vector<TightPiece> pieces = WalkTight(e.bytes.data(), e.length, 3, 4, error);
    ASSERT_EQ(error, "");
    const ScrRect expected[5] = {
        {0, 0, 200, 64}, {0, 64, 64, 128}, {64, 64, 128, 128}, {128, 64, 200, 128}, {0, 128, 200, 200}};
    ASSERT_EQ(pieces.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pieces[i].rect, expected[i]) << i;
    EXPECT_EQ(pieces[2].control, scrEncodeTight::kFill);
    EXPECT_EQ(pieces[0].control, scrEncodeTight::kFullColour);
}

// Many solid areas on a large screen: the pieces tile the screen exactly, every pixel once, with the
// solid areas as fills (and no deep call chain, however many areas there are).
TEST(Tight, SolidAreasOnALargeScreenCoverItExactlyOnce) {
    constexpr int W = 1920, H = 1080;
    std::vector<uint8_t> frame = MakeFrame(kLocal32, W, H, Content::Noise, 8);
    for (int by = 0; by < H / 60; ++by)
        for (int bx = 0; bx < W / 60; ++bx) {
            const uint32_t colour = uint32_t(bx * 7919 + by * 104729) & 0xFFFFFF;
            for (int y = by * 60; y < by * 60 + 56; ++y)
                for (int x = bx * 60; x < bx * 60 + 56; ++x)
                    std::memcpy(&frame[(size_t(y) * W + x) * 4], &colour, 4);
        }
    scrEncodeTight tight;
    ASSERT_TRUE(Prepare(tight, kLocal32, kRgb888, W, H));
    tight.AllowLastRect(true);
    Encoded e = Encode(tight, frame, {0, 0, W, H}, size_t(W) * H * 4 * 2);
    ASSERT_GT(e.length, 0u);
    std::string error;
    const std::vector<TightPiece> pieces = WalkTight(e.bytes.data(), e.length, 3, 4, error);
    ASSERT_EQ(error, "");
    std::vector<uint8_t> covered(size_t(W) * H, 0);
    int fills = 0;
    for (const TightPiece& piece : pieces) {
        if (piece.control == scrEncodeTight::kFill && piece.rect.Width() * piece.rect.Height() >= 2048) {
            // A large fill is one whole block (found on the 16-pixel grid, then grown to its edges).
            ++fills;
            EXPECT_EQ(piece.rect.left % 60, 0);
            EXPECT_EQ(piece.rect.top % 60, 0);
            EXPECT_LE(piece.rect.right, piece.rect.left / 60 * 60 + 56);
            EXPECT_LE(piece.rect.bottom, piece.rect.top / 60 * 60 + 56);
        }
        for (int y = piece.rect.top; y < piece.rect.bottom; ++y)
            for (int x = piece.rect.left; x < piece.rect.right; ++x) ++covered[size_t(y) * W + x];
    }
    for (size_t i = 0; i < covered.size(); ++i) ASSERT_EQ(covered[i], 1) << i % W << "," << i / W;
    // Blocks whose grid-aligned tiles hold less than 2048 pixels are not searched out; most are.
    EXPECT_GT(fills, (W / 60) * (H / 60) / 5);
}

// A 16-bit rectangle of 97 smooth colours: JPEG at quality level 2, palette indices at quality level 4.
TEST(Tight, ManyColoursGoJpegOnlyAtLowQuality) {
    constexpr int W = 80, H = 80;
    Frame16 frame(W, H, 0);
    std::set<uint16_t> colours;
    // Colour k of 0..96 on a staircase through the colour cube (each step raises one component by one),
    // so neighbours differ by exactly the walk's step.
    const std::vector<int> walk = SmoothWalk(W, H, 16);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int k = std::min(y * 84 / (H - 1) + walk[size_t(y) * W + x], 96);
            const int r = (k + 3) / 4, g = (k + 2) / 4 + (k + 1) / 4, b = k / 4;
            const uint16_t v = uint16_t(r << 11 | g << 5 | b);
            frame.Set(x, y, v);
            colours.insert(v);
        }
    ASSERT_EQ(colours.size(), 97u);
    for (int quality : {2, 4}) {
        scrEncodeTight tight;
        ASSERT_TRUE(Prepare(tight, kLocal16, kRgb565, W, H));
        tight.UseQualityLevel(quality);
        Encoded e = Encode(tight, frame.bytes, {0, 0, W, H}, tight.WorstCaseSize(W, H));
        ASSERT_GT(e.length, 12u);
        if (quality == 2) {
            EXPECT_EQ(e.bytes[12], scrEncodeTight::kJpeg);
        } else {
            EXPECT_EQ(e.bytes[12], scrEncodeTight::kIndexedStream);
            EXPECT_EQ(e.bytes[13], scrEncodeTight::kFilterPalette);
            EXPECT_EQ(e.bytes[14], 96);
        }
    }
}

// A narrow strip and an 8-bit client: no gradient, no JPEG.
TEST(Tight, NarrowOrPaletteRectanglesAreNeverSmooth) {
    const std::vector<uint8_t> photo = MakeFrame(kLocal32, 7, 100, Content::Photo, 6);
    scrEncodeTight tight;
    ASSERT_TRUE(Prepare(tight, kLocal32, kRgb888, 7, 100));
    tight.UseCompressionLevel(9);
    Encoded e = Encode(tight, photo, {0, 0, 7, 100}, tight.WorstCaseSize(7, 100));
    ASSERT_GT(e.length, 12u);
    EXPECT_EQ(e.bytes[12], scrEncodeTight::kFullColour);

    // A smooth picture goes through the gradient filter (full colour for 8-bit viewers) and decodes
    // exactly, in either byte order; grainy photos and text do not.
    for (const PixelFormat& remote : {kRgb888, kBgr888BE, kRgb565, kRgb565BE, kRgb332}) {
        const std::vector<uint8_t> wide = MakeSmoothFrame(kLocal32, 128, 128, remote);
        scrEncodeTight t;
        ASSERT_TRUE(Prepare(t, kLocal32, remote, 128, 128));
        Encoded w = Encode(t, wide, {0, 0, 128, 128}, t.WorstCaseSize(128, 128));
        ASSERT_GT(w.length, 12u);
        EXPECT_EQ(w.bytes[12],
                  remote.bitsPerPixel == 8 ? scrEncodeTight::kFullColour : scrEncodeTight::kGradientStream)
            << FormatName(remote);
        const int bpp = remote.bitsPerPixel / 8;
        ReferenceDecoder decoder(128, 128, bpp);
        decoder.UseFormat(remote);
        std::string error;
        ASSERT_EQ(decoder.DecodeRect(w.bytes.data(), w.length, error), w.length)
            << FormatName(remote) << ": " << error;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(
                    0,
                    std::memcmp(decoder.Pixel(x, y),
                                ExpectedPixel(LocalPixel(wide, kLocal32, 128, x, y), kLocal32, remote).data(),
                                bpp))
                    << FormatName(remote) << " at " << x << "," << y;
    }
    // The same picture made for a 16-bit viewer moves in steps of four at 24 bits: no differences of
    // 1 to 3, which rules it out as smooth however small its average error.
    const std::vector<uint8_t> coarse = MakeSmoothFrame(kLocal32, 128, 128, kRgb565);
    for (int quality : {-1, 8}) {
        scrEncodeTight t;
        ASSERT_TRUE(Prepare(t, kLocal32, kRgb888, 128, 128));
        t.UseQualityLevel(quality);
        Encoded c = Encode(t, coarse, {0, 0, 128, 128}, t.WorstCaseSize(128, 128));
        ASSERT_GT(c.length, 12u);
        EXPECT_EQ(c.bytes[12], scrEncodeTight::kFullColour) << "quality " << quality;
    }
}

// Chunks of one stream across level and strategy switches inflate, one after another, to exactly what
// went in: whatever a switch itself emits travels with its chunk. Incompressible input fits the room.
TEST(DeflateStream, SwitchesKeepTheStreamWhole) {
    DeflateStream stream("test");
    z_stream inflater{};
    ASSERT_EQ(inflateInit(&inflater), Z_OK);
    std::mt19937 random(4);
    const int levels[] = {1, 9, 0, 6, 9, 3};
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> input(size_t(3000 + i * 1000));
        for (size_t k = 0; k < input.size(); ++k) input[k] = i % 2 ? uint8_t(random()) : uint8_t(k / 7);
        std::vector<uint8_t> out(DeflateStream::Room(input.size()));
        size_t produced = 0;
        ASSERT_EQ(stream.Compress(input.data(), input.size(), out.data(), out.size(), levels[i],
                                  i == 4 ? Z_FILTERED : Z_DEFAULT_STRATEGY, true, produced),
                  DeflateStream::Result::Done);
        EXPECT_EQ(stream.Level(), levels[i]);
        std::vector<uint8_t> back(input.size() + 16);
        inflater.next_in = out.data();
        inflater.avail_in = uInt(produced);
        inflater.next_out = back.data();
        inflater.avail_out = uInt(back.size());
        ASSERT_EQ(inflate(&inflater, Z_SYNC_FLUSH), Z_OK) << i;
        EXPECT_EQ(inflater.avail_in, 0u) << i;
        ASSERT_EQ(back.size() - inflater.avail_out, input.size()) << i;
        EXPECT_EQ(0, std::memcmp(back.data(), input.data(), input.size())) << i;
    }
    inflateEnd(&inflater);
    // Too little room: refused before the stream takes anything.
    uint8_t small[8];
    size_t produced = 0;
    EXPECT_EQ(
        stream.Compress(small, sizeof small, small, sizeof small, 6, Z_DEFAULT_STRATEGY, true, produced),
        DeflateStream::Result::NotStarted);
}

// Once a stream has taken data that cannot reach the viewer, the encoder is broken for good: no raw
// fallback, nothing more from it.
TEST(Tight, OutputThatCannotBeDeliveredBreaksTheEncoder) {
    constexpr int W = 600, H = 300;
    scrEncodeTight tight;
    ASSERT_TRUE(Prepare(tight, kLocal32, kRgb888, W, H));
    const std::vector<uint8_t> frame = MakeFrame(kLocal32, W, H, Content::Noise, 3);
    ASSERT_GT(tight.RectangleCount({0, 0, W, H}), 1);
    Encoded e = Encode(tight, frame, {0, 0, W, H}, tight.WorstCaseSize(W, H));  // room for one piece only
    EXPECT_EQ(e.length, 0u);
    EXPECT_TRUE(e.CanaryIntact());
    EXPECT_TRUE(tight.Broken());
    EXPECT_EQ(Encode(tight, frame, {0, 0, 8, 8}, tight.WorstCaseSize(8, 8)).length, 0u);
}
