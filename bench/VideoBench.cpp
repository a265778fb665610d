// The video engine's per-frame costs, each beside a baseline measured in the same run:
//  - coding a camera frame with our encoder (xvidcore) and with FFmpeg's MPEG-4 encoder, and decoding
//    with our decoder and with FFmpeg's; the counter "x_realtime_8fps" is how many 8 fps streams one
//    core keeps up with;
//  - the I420 converter against swscale, and the scaling drawer's index-table scaler against swscale's
//    nearest-neighbour scaler, in Mpixel/s of output.
#include <benchmark/benchmark.h>

#include <vector>

#include "FfmpegPeer.h"
#include "display/GDIDrawer.h"
#include "ports/AVDest.h"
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

// Stands in for the transport behind the packetizer. With keep off, the encoding benchmark does
// not pay for storing packets; with it on, CodedStream collects them for the decoders.
struct KeepSink final : CAVDest {
    std::vector<std::vector<uint8_t>> packets;
    bool keep = false;
    int OnAudioData(const char*, unsigned) override { return 0; }
    int OnScreenData(const char*, unsigned) override { return 0; }
    // Stored packets are copies of the bytes, not pointers into the caller's buffer. The full
    // length is returned in both modes, so the packetizer cannot tell whether its packet was kept.
    int OnVideoData(const char* d, unsigned l) override {
        if (keep) packets.emplace_back(d, d + l);
        return static_cast<int>(l);
    }
};

constexpr int kFrames = 32;  // a moving sequence, coded in a loop

// Draws the whole sequence up front, so that no benchmark loop includes the cost of making its
// input. The frame number is the only argument that changes from one picture to the next.
std::vector<std::vector<uint8_t>> CameraFrames(uint32_t fourcc, int w, int h) {
    std::vector<std::vector<uint8_t>> frames(kFrames,
                                             std::vector<uint8_t>(plat::CaptureFrameBytes(fourcc, w, h)));
    for (int n = 0; n < kFrames; ++n)
        plat::VirtualCamera::DrawFrame(fourcc, w, h, static_cast<uint32_t>(n), frames[n].data());
    return frames;
}

// Call this after the timed loop, when the iteration count is final, and only where one iteration
// handles one frame. Dividing by 8 gives seconds of video, and kIsRate divides that by the
// measured time: 800 frames in 2 seconds are 100 seconds of video, so 50 streams.
void RealTime(benchmark::State& state) {
    state.counters["x_realtime_8fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 8.0, benchmark::Counter::kIsRate);
}

void BM_EncodeOurs(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto frames = CameraFrames(plat::kFourCcRgb24, w, h);
    KeepSink sink;
    video::VideoPacketizer packetizer(&sink);
    // CodedStream repeats these settings. Change both together, or the decoders will be timed on a
    // stream coded differently from the one measured here.
    packetizer.Reset(w, h, 10, 3, video::kCspRgb24);
    packetizer.SetQuantizer(10);
    size_t n = 0;
    // The index wraps after kFrames, so iteration 33 codes frame 0 again and the jump back from
    // the last picture is part of the load.
    for (auto _ : state) benchmark::DoNotOptimize(packetizer.Encode(frames[n++ % kFrames].data()));
    RealTime(state);
}

void BM_EncodeFfmpeg(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    // This encoder is handed I420 while the packetizer is handed RGB24, so whatever our side does
    // to take in RGB24 counts in its time.
    const auto frames = CameraFrames(plat::kFourCcI420, w, h);
    ffpeer::Mpeg4Encoder encoder(w, h, 25, 10);
    ffpeer::CodedFrame coded;
    size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(encoder.Encode(frames[n++ % kFrames].data(), &coded));
    RealTime(state);
}

// Our stream of the moving sequence, key frame first.
std::vector<std::vector<uint8_t>> CodedStream(int w, int h) {
    const auto frames = CameraFrames(plat::kFourCcRgb24, w, h);
    KeepSink sink;
    // Has to be set before the first Encode: the key frame comes first, and the later frames
    // cannot be decoded without it.
    sink.keep = true;
    video::VideoPacketizer packetizer(&sink);
    packetizer.Reset(w, h, 10, 3, video::kCspRgb24);
    packetizer.SetQuantizer(10);
    for (const auto& f : frames) packetizer.Encode(f.data());
    return sink.packets;
}

// Both decoding benchmarks read the output of CodedStream, so they work through the same kind of
// stream from our encoder. Coding it happens before the loop and is not timed.
void BM_DecodeOurs(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto stream = CodedStream(w, h);
    std::vector<uint8_t> picture(video::PictureBytes(video::kCspRgb32, w, h));
    video::XvidDecoder decoder(w, h);
    size_t n = 0;
    for (auto _ : state) {
        // Packets must go in coding order, because predicted frames build on the one before.
        // Wrapping to packet 0 is sound since that is the key frame, which needs no earlier
        // picture.
        const auto& p = stream[n++ % stream.size()];
        // The packet starts with our own header, which is not part of the MPEG-4 data, so pointer
        // and length both skip it. The time includes delivering the picture as RGB32.
        benchmark::DoNotOptimize(decoder.Decode(p.data() + video::VideoFrameHeader::kSize,
                                                p.size() - video::VideoFrameHeader::kSize, picture.data(),
                                                picture.size(), video::kCspRgb32));
    }
    RealTime(state);
}

void BM_DecodeFfmpeg(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto stream = CodedStream(w, h);
    ffpeer::Mpeg4Decoder decoder;
    ffpeer::Picture picture;
    size_t n = 0;
    for (auto _ : state) {
        const auto& p = stream[n++ % stream.size()];
        // The same header is skipped here, as FFmpeg knows nothing of it. The result stays in the
        // decoder's Picture, with no RGB32 step requested.
        benchmark::DoNotOptimize(decoder.Decode(p.data() + video::VideoFrameHeader::kSize,
                                                p.size() - video::VideoFrameHeader::kSize, &picture));
    }
    RealTime(state);
}

// Takes the output size, not the input size. The cast comes first, so the whole product is
// computed in double and cannot overflow an int. One 640 x 480 iteration counts as 0.3072 Mpixel.
void Mpixels(benchmark::State& state, int w, int h) {
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * w * h / 1e6,
                                                    benchmark::Counter::kIsRate);
}

void BM_I420ToRgb32Ours(benchmark::State& state) {
    const int w = 640, h = 480;
    // The auto variable copies the first frame, which therefore outlives the temporary vector of
    // frames.
    const auto frame = CameraFrames(plat::kFourCcI420, w, h)[0];
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (auto _ : state) {
        video::I420ToRgb(frame.data(), w, h, out.data(), w * 4, 32);
        // Nothing reads the output, so this makes the compiler treat the pixel writes as needed.
        benchmark::ClobberMemory();
    }
    Mpixels(state, w, h);
}

void BM_I420ToRgb32Swscale(benchmark::State& state) {
    const int w = 640, h = 480;
    const auto frame = CameraFrames(plat::kFourCcI420, w, h)[0];
    // Source and destination have the same size, so only the colour conversion is measured.
    SwsContext* sws =
        sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    const int* c = sws_getCoefficients(SWS_CS_ITU601);
    // ITU-601 coefficients with full range (1) on both sides; brightness 0 and contrast and
    // saturation of 1.0 in 16.16 fixed point leave the picture unadjusted.
    sws_setColorspaceDetails(sws, c, 1, c, 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    // The three planes lie back to back: Y takes 307200 bytes, U starts there, and V starts a
    // quarter of that later, at 384000. Each chroma row is half as wide.
    const uint8_t* src[4] = {frame.data(), frame.data() + w * h, frame.data() + w * h * 5 / 4, nullptr};
    int srcStride[4] = {w, w / 2, w / 2, 0};
    uint8_t* dst[4] = {out.data()};
    int dstStride[4] = {w * 4};
    for (auto _ : state) benchmark::DoNotOptimize(sws_scale(sws, src, srcStride, 0, h, dst, dstStride));
    sws_freeContext(sws);
    Mpixels(state, w, h);
}

void BM_ScaleIndexTables(benchmark::State& state) {
    display::CGDIDrawer drawer(32);
    drawer.Create(nullptr, 320, 240);
    // Set before the loop, so its cost stays out of the figure. Doubling both sides makes 640 x
    // 480 output from 320 x 240, as in the swscale baseline.
    drawer.SetOutputSize(640, 480);
    std::vector<uint8_t> output(display::CGDIDrawer::kOutputBytes);
    int pitch = 0;
    for (auto _ : state) benchmark::DoNotOptimize(drawer.Scale(output, &pitch));
    Mpixels(state, 640, 480);
}

void BM_ScaleSwscale(benchmark::State& state) {
    // The pixel format is the same on both sides, which leaves nearest-neighbour scaling as the
    // only work.
    SwsContext* sws = sws_getContext(320, 240, AV_PIX_FMT_BGRA, 640, 480, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    std::vector<uint8_t> in(320 * 240 * 4), out(640 * 480 * 4);
    const uint8_t* src[4] = {in.data()};
    int srcStride[4] = {320 * 4};
    uint8_t* dst[4] = {out.data()};
    int dstStride[4] = {640 * 4};
    for (auto _ : state) benchmark::DoNotOptimize(sws_scale(sws, src, srcStride, 0, 240, dst, dstStride));
    sws_freeContext(sws);
    Mpixels(state, 640, 480);
}

// Begins without an arrow because each use supplies it. The first value arrives as range(0), the
// width, and the second as range(1), the height.
#define SIZES Args({160, 120})->Args({320, 240})->Args({640, 480})
BENCHMARK(BM_EncodeOurs)->SIZES;
BENCHMARK(BM_EncodeFfmpeg)->SIZES;
BENCHMARK(BM_DecodeOurs)->SIZES;
BENCHMARK(BM_DecodeFfmpeg)->SIZES;
BENCHMARK(BM_I420ToRgb32Ours);
BENCHMARK(BM_I420ToRgb32Swscale);
BENCHMARK(BM_ScaleIndexTables);
BENCHMARK(BM_ScaleSwscale);

}  // namespace
