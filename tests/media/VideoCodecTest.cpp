// The MPEG-4 coder against FFmpeg's: our encoder's stream decoded by libavcodec (upright, close to the
// source, key frames at the configured spacing), FFmpeg's stream decoded by ours in every display colour
// space, a size change that our decoder refuses to write past its picture, and the converters against
// swscale.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FfmpegPeer.h"
#include "VideoFakes.h"
#include "video/Mpeg4Headers.h"
#include "video/PixelConverters.h"
#include "video/VideoFormats.h"
#include "video/VideoFrameHeader.h"
#include "video/VideoPacketizer.h"
#include "video/VirtualCamera.h"
#include "video/XvidDecoder.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using videotest::PacketSink;

// Top-down BGR24 of a bottom-up RGB24 frame.
std::vector<uint8_t> TopDown(const std::vector<uint8_t>& bottomUp, int width, int height) {
    std::vector<uint8_t> out(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y) std::memcpy(&out[y * row], &bottomUp[(height - 1 - y) * row], row);
    return out;
}

std::vector<uint8_t> CameraFrame(uint32_t fourcc, int width, int height, uint32_t n) {
    std::vector<uint8_t> frame(plat::CaptureFrameBytes(fourcc, width, height));
    plat::VirtualCamera::DrawFrame(fourcc, width, height, n, frame.data());
    return frame;
}

// PSNR threshold from measured runs of the pattern at quantizer 4, RGB24 in and FFmpeg's BGR24 out (both
// colour conversions included): 33.6 dB lowest at 320 x 240; set a few dB below.
constexpr double kMinPsnrRgb = 30.0;

TEST(XvidEncoder, FfmpegDecodesOurStreamUprightWithKeyFramesAtTheSpacing) {
    struct Case {
        uint32_t fourcc;
        int width, height, keyFactor;
    } cases[] = {{plat::kFourCcRgb24, 320, 240, 3},
                 {plat::kFourCcI420, 176, 144, 1},
                 {plat::kFourCcRgb24, 160, 120, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PacketSink sink;
        video::VideoPacketizer packetizer(&sink);
        ASSERT_EQ(packetizer.Reset(c.width, c.height, 10, c.keyFactor, video::ColourSpaceOfFourCc(c.fourcc)),
                  0);
        packetizer.SetQuantizer(4);
        ffpeer::Mpeg4Decoder ffmpeg;
        const int frames = 70;
        std::vector<int> keys;
        double worst = 1e9;
        for (int n = 0; n < frames; ++n) {
            const std::vector<uint8_t> frame =
                CameraFrame(c.fourcc, c.width, c.height, static_cast<uint32_t>(n));
            ASSERT_GT(packetizer.Encode(frame.data()), 0);
            const std::vector<uint8_t>& packet = sink.packets.back();
            auto header = video::VideoFrameHeader::Parse(packet.data(), packet.size());
            ASSERT_TRUE(header);
            EXPECT_EQ(header->width, static_cast<uint32_t>(c.width));
            if (header->keyFrame) keys.push_back(n);
            ffpeer::Picture picture;
            ASSERT_TRUE(
                ffmpeg.Decode(packet.data() + video::VideoFrameHeader::kSize, header->length, &picture));
            ASSERT_EQ(picture.width, c.width);
            ASSERT_EQ(picture.height, c.height);
            // Upright: the counter band is read at the top of FFmpeg's top-down picture.
            EXPECT_EQ(plat::ReadVirtualFrameCounter(picture.bgr.data(), c.width, c.height, 3, c.width * 3),
                      n);
            if (c.fourcc == plat::kFourCcRgb24) {
                const std::vector<uint8_t> source = TopDown(frame, c.width, c.height);
                worst = std::min(worst, ffpeer::Psnr(source.data(), picture.bgr.data(), source.size()));
            }
        }
        if (c.fourcc == plat::kFourCcRgb24) {
            EXPECT_GT(worst, kMinPsnrRgb);
        }
        // The encoder's longest key interval is factor x 5 + 10 frames.
        const int spacing = c.keyFactor * 5 + 10;
        std::vector<int> expected;
        for (int n = 0; n < frames; n += spacing) expected.push_back(n);
        EXPECT_EQ(keys, expected);
    }
}

// Our decoder's picture in a colour space, as top-down BGR24 for comparison.
std::vector<uint8_t> ToBgr(const std::vector<uint8_t>& picture, int colourSpace, int width, int height) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        uint8_t* o = &out[i * 3];
        if (colourSpace == video::kCspRgb24) {
            std::memcpy(o, &picture[i * 3], 3);
        } else if (colourSpace == video::kCspRgb32) {
            std::memcpy(o, &picture[i * 4], 3);
        } else {
            const int v = picture[i * 2] | picture[i * 2 + 1] << 8;
            const bool is565 = colourSpace == video::kCspRgb565;
            o[0] = static_cast<uint8_t>((v & 31) << 3);
            o[1] = static_cast<uint8_t>(is565 ? ((v >> 5) & 63) << 2 : ((v >> 5) & 31) << 3);
            o[2] = static_cast<uint8_t>(is565 ? ((v >> 11) & 31) << 3 : ((v >> 10) & 31) << 3);
        }
    }
    return out;
}

TEST(XvidDecoder, DecodesFfmpegsStreamInEveryDisplayColourSpaceAndRefusesAnotherSize) {
    const int w = 320, h = 240;
    ffpeer::Mpeg4Encoder ffmpeg(w, h, 12, 3);
    std::vector<ffpeer::CodedFrame> stream;
    std::vector<std::vector<uint8_t>> sources;
    for (uint32_t n = 0; n < 30; ++n) {
        const std::vector<uint8_t> i420 = CameraFrame(plat::kFourCcI420, w, h, n);
        ffpeer::CodedFrame coded;
        ASSERT_TRUE(ffmpeg.Encode(i420.data(), &coded));
        stream.push_back(coded);
        sources.push_back(ffpeer::SwscaleI420ToRgb(i420.data(), w, h, 24, SWS_POINT));
    }
    EXPECT_TRUE(stream[0].key && stream[12].key && !stream[1].key);
    for (int csp : {video::kCspRgb24, video::kCspRgb32, video::kCspRgb565, video::kCspRgb555}) {
        SCOPED_TRACE(csp);
        video::XvidDecoder decoder(w, h);
        std::vector<uint8_t> picture(video::PictureBytes(csp, w, h));
        // One byte too few for the picture: refused before anything is written.
        EXPECT_LT(decoder.Decode(stream[0].bytes.data(), stream[0].bytes.size(), picture.data(),
                                 picture.size() - 1, csp),
                  0);
        double worst = 1e9;
        for (size_t n = 0; n < stream.size(); ++n) {
            ASSERT_EQ(decoder.Decode(stream[n].bytes.data(), stream[n].bytes.size(), picture.data(),
                                     picture.size(), csp),
                      0);
            const std::vector<uint8_t> bgr = ToBgr(picture, csp, w, h);
            EXPECT_EQ(plat::ReadVirtualFrameCounter(bgr.data(), w, h, 3, w * 3), static_cast<int64_t>(n));
            worst = std::min(worst, ffpeer::Psnr(bgr.data(), sources[n].data(), bgr.size()));
        }
        EXPECT_GT(worst, csp == video::kCspRgb24 || csp == video::kCspRgb32 ? 30.0 : 25.0);
    }
    // I420 out: the Y plane carries the counter.
    video::XvidDecoder planar(w, h);
    std::vector<uint8_t> yuv(video::PictureBytes(video::kCspI420, w, h));
    ASSERT_EQ(planar.Decode(stream[0].bytes.data(), stream[0].bytes.size(), yuv.data(), yuv.size(),
                            video::kCspI420),
              0);
    EXPECT_EQ(plat::ReadVirtualFrameCounter(yuv.data(), w, h, 1, w), 0);

    // The stream changes size in the middle: the decoder opened for 320 x 240 refuses the new stream header
    // instead of writing a 352 x 288 picture into a 320 x 240 buffer; a decoder for the new size takes it.
    ffpeer::Mpeg4Encoder larger(352, 288, 12, 3);
    ffpeer::CodedFrame key;
    const std::vector<uint8_t> big = CameraFrame(plat::kFourCcI420, 352, 288, 77);
    ASSERT_TRUE(larger.Encode(big.data(), &key));
    video::XvidDecoder decoder(w, h);
    std::vector<uint8_t> picture(video::PictureBytes(video::kCspRgb24, w, h));
    ASSERT_EQ(decoder.Decode(stream[0].bytes.data(), stream[0].bytes.size(), picture.data(), picture.size(),
                             video::kCspRgb24),
              0);
    EXPECT_LT(
        decoder.Decode(key.bytes.data(), key.bytes.size(), picture.data(), picture.size(), video::kCspRgb24),
        0);
    video::XvidDecoder resized(352, 288);
    std::vector<uint8_t> bigPicture(video::PictureBytes(video::kCspRgb24, 352, 288));
    ASSERT_EQ(resized.Decode(key.bytes.data(), key.bytes.size(), bigPicture.data(), bigPicture.size(),
                             video::kCspRgb24),
              0);
    EXPECT_EQ(plat::ReadVirtualFrameCounter(bigPicture.data(), 352, 288, 3, 352 * 3), 77);
    // Bytes without a picture.
    const uint8_t junk[8] = {0, 0, 1, 0xB6, 0, 0, 0, 0};
    EXPECT_NE(resized.Decode(junk, 0, bigPicture.data(), bigPicture.size(), video::kCspRgb24), 0);
}

TEST(XvidEncoder, SizesTheCoderCannotTakeAreRefusedWithoutPackets) {
    // xvidcore opens for even sizes only, and its input conversion leaves the columns past the last whole
    // macroblock unconverted: the coder does not open for them and no packet goes out.
    for (auto [w, h] : {std::pair{161, 121}, {162, 122}, {168, 120}}) {
        PacketSink sink;
        video::VideoPacketizer packetizer(&sink);
        ASSERT_EQ(packetizer.Reset(w, h, 10, 3, video::kCspRgb24), 0);
        const std::vector<uint8_t> frame = CameraFrame(plat::kFourCcRgb24, w, h, 0);
        EXPECT_EQ(packetizer.Encode(frame.data()), 0) << w;
        EXPECT_EQ(sink.Count(), 0u);
    }
}

TEST(Mpeg4Headers, StreamHeadersAnnounceTheirSizeBeforeDecoding) {
    // Our key frame and FFmpeg's each carry one header with the picture's size; a P-frame none.
    PacketSink sink;
    video::VideoPacketizer packetizer(&sink);
    ASSERT_EQ(packetizer.Reset(176, 144, 10, 3, video::kCspRgb24), 0);
    const std::vector<uint8_t> frame = CameraFrame(plat::kFourCcRgb24, 176, 144, 0);
    packetizer.Encode(frame.data());
    packetizer.Encode(frame.data());
    ASSERT_EQ(sink.packets.size(), 2u);
    const auto& key = sink.packets[0];
    const auto sizes = video::FindMpeg4VolSizes(key.data() + 22, key.size() - 22);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], (video::Mpeg4Size{176, 144}));
    EXPECT_TRUE(video::FindMpeg4VolSizes(sink.packets[1].data() + 22, sink.packets[1].size() - 22).empty());
    ffpeer::Mpeg4Encoder ffmpeg(352, 288, 12, 3);
    ffpeer::CodedFrame coded;
    const std::vector<uint8_t> i420 = CameraFrame(plat::kFourCcI420, 352, 288, 0);
    ASSERT_TRUE(ffmpeg.Encode(i420.data(), &coded));
    const auto theirs = video::FindMpeg4VolSizes(coded.bytes.data(), coded.bytes.size());
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0], (video::Mpeg4Size{352, 288}));
    // A header cut short has no size, and the decoder refuses it.
    const uint8_t cut[] = {0, 0, 1, 0x20, 0x08};
    const auto none = video::FindMpeg4VolSizes(cut, sizeof cut);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0]);
    video::XvidDecoder decoder(176, 144);
    std::vector<uint8_t> picture(video::PictureBytes(video::kCspRgb24, 176, 144));
    EXPECT_LT(decoder.Decode(cut, sizeof cut, picture.data(), picture.size(), video::kCspRgb24), 0);
}

TEST(PixelConverters, I420MatchesSwscaleFullRange) {
    for (auto [w, h] : {std::pair{64, 48}, {320, 240}}) {
        // Every Y value against a spread of chroma values, plus the camera pattern.
        std::vector<uint8_t> i420(plat::CaptureFrameBytes(plat::kFourCcI420, w, h));
        for (size_t i = 0; i < i420.size(); ++i) i420[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
        for (int bits : {24, 32}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(bits));
            const int bpp = bits / 8;
            std::vector<uint8_t> ours(static_cast<size_t>(w) * h * bpp, 0);
            ASSERT_TRUE(video::I420ToRgb(i420.data(), w, h, ours.data(), w * bpp, bits));
            const std::vector<uint8_t> ref = ffpeer::SwscaleI420ToRgb(
                i420.data(), w, h, bits, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
            int worst[3] = {0, 0, 0};
            for (size_t i = 0; i < ours.size(); ++i) {
                if (bits == 32 && i % 4 == 3) continue;
                int& w = worst[i % bpp];
                w = std::max(w, std::abs(int(ours[i]) - int(ref[i])));
            }
            // Blue and red within 1; green within 2, as its two products are each truncated toward zero
            // where swscale rounds once.
            EXPECT_LE(worst[0], 1);
            EXPECT_LE(worst[1], 2);
            EXPECT_LE(worst[2], 1);
        }
    }
    // Odd sizes: the rounded-up chroma planes are used as an even picture one pixel larger would use them.
    const int w = 33, h = 17, pw = 34, ph = 18, cw = 17, ch = 9;
    std::vector<uint8_t> odd(plat::CaptureFrameBytes(plat::kFourCcI420, w, h)),
        even(plat::CaptureFrameBytes(plat::kFourCcI420, pw, ph));
    for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) even[y * pw + x] = odd[std::min(y, h - 1) * w + std::min(x, w - 1)];
    std::memcpy(&even[pw * ph], &odd[w * h], 2 * cw * ch);
    std::vector<uint8_t> oddOut(w * h * 3), evenOut(pw * ph * 3);
    ASSERT_TRUE(video::I420ToRgb(odd.data(), w, h, oddOut.data(), w * 3, 24));
    ASSERT_TRUE(video::I420ToRgb(even.data(), pw, ph, evenOut.data(), pw * 3, 24));
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(&oddOut[y * w * 3], &evenOut[y * pw * 3], w * 3), 0) << y;
    // Black and white, and the 16-bit packings.
    uint8_t black[6] = {0, 0, 0, 0, 128, 128}, white[6] = {255, 255, 255, 255, 128, 128};
    uint8_t out[2 * 2 * 4];
    ASSERT_TRUE(video::I420ToRgb(black, 2, 2, out, 8, 32));
    EXPECT_EQ(out[0] | out[1] | out[2], 0);
    ASSERT_TRUE(video::I420ToRgb(white, 2, 2, out, 8, 32));
    EXPECT_EQ(out[0] & out[1] & out[2], 255);
    ASSERT_TRUE(video::I420ToRgb(white, 2, 2, out, 4, 16));
    EXPECT_EQ(out[0] | out[1] << 8, 0xFFDF);  // green's low bit stays clear: five bits shifted by one
    ASSERT_TRUE(video::I420ToRgb(white, 2, 2, out, 4, 15));
    EXPECT_EQ(out[0] | out[1] << 8, 0x7FFF);
    EXPECT_FALSE(video::I420ToRgb(white, 2, 2, out, 4, 8));
    const uint8_t rgb[3] = {0x10, 0x20, 0xF8};  // B, G, R
    uint8_t px[4] = {0, 0, 0, 0xAA};
    video::Rgb24RowToRgb32(rgb, px, 1);
    EXPECT_EQ(px[0], 0x10);
    EXPECT_EQ(px[3], 0xAA);  // the fourth byte is left alone
    video::Rgb24RowToRgb565(rgb, px, 1);
    EXPECT_EQ(px[0] | px[1] << 8, (0xF8 >> 3) << 11 | (0x20 >> 3) << 6 | (0x10 >> 3));
    video::Rgb24RowToRgb555(rgb, px, 1);
    EXPECT_EQ(px[0] | px[1] << 8, (0xF8 >> 3) << 10 | (0x20 >> 3) << 5 | (0x10 >> 3));
}

}  // namespace
