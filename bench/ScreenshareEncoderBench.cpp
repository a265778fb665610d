// Speed and output size of the screen-sharing encoders on a full-HD screen: a text-like frame (dark glyph
// strokes on white, a few coloured lines) and a photo-like frame (smooth gradients with grain), 32-bit
// screen to a 32-bit and a 16-bit viewer. Counters: pixels per second and bytes out per frame. Also pixel
// translation alone against a plain shift-and-mask loop.
#include <benchmark/benchmark.h>

#include <bit>
#include <memory>
#include <vector>

#include "CoRREEncoder.h"
#include "HextileEncoder.h"
#include "PixelTranslator.h"
#include "RREEncoder.h"
#include "ScreenFrames.h"
#include "scrEncoder.h"

namespace {

using namespace benchscreen;

constexpr PixelFormat kScreen{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
constexpr PixelFormat kViewers[2] = {{32, 24, 0, 1, 255, 255, 255, 16, 8, 0},
                                     {16, 16, 0, 1, 31, 63, 31, 11, 5, 0}};

std::unique_ptr<scrEncoder> MakeEncoder(int encoding) {
    switch (encoding) {
        case 0:
            return std::make_unique<scrEncoder>();
        case 2:
            return std::make_unique<RREEncoder>();
        case 4:
            return std::make_unique<CoRREEncoder>(7);
        default:
            return std::make_unique<HextileEncoder>();
    }
}

// Arguments: encoding, content (0 text, 1 photo), viewer (0: 32-bit, 1: 16-bit).
void BM_EncodeFrame(benchmark::State& state) {
    static const std::vector<uint32_t> text = TextFrame(), photo = PhotoFrame();
    const std::vector<uint32_t>& frame = state.range(1) == 0 ? text : photo;
    std::unique_ptr<scrEncoder> encoder = MakeEncoder(int(state.range(0)));
    encoder->UseLocalFormat(kScreen, kWidth, kHeight);
    encoder->UseViewerFormat(kViewers[state.range(2)]);
    std::vector<uint8_t> out(encoder->WorstCaseSize(kWidth, kHeight));
    const auto* pixels = reinterpret_cast<const uint8_t*>(frame.data());
    // The way a viewer connection sends a whole screen: rectangles of 32 rows, each encoded in turn.
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (int top = 0; top < kHeight; top += 32) {
            ScrRect band{0, top, kWidth, std::min(top + 32, kHeight)};
            encoder->RectangleCount(band);
            bytes += encoder->EncodeRectInto(pixels, out.data(), out.size(), band);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["bytes_out"] = double(bytes);
    state.counters["ratio_vs_raw"] =
        double(bytes) / (double(kWidth) * kHeight * kViewers[state.range(2)].bitsPerPixel / 8);
    state.SetLabel(std::string(encoder->EncodingLabel()) + (state.range(1) == 0 ? " text" : " photo") +
                   (state.range(2) == 0 ? " 32bpp" : " 16bpp"));
}

BENCHMARK(BM_EncodeFrame)->ArgsProduct({{0, 2, 4, 5}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Pixel translation of the whole photo frame from the 32-bit screen into each true-colour viewer format
// (PixelTranslator, rounding each component), beside a plain shift-and-mask loop into the same format
// (BM_TranslateShiftMaskBaseline: truncating, the format's fields in locals).
constexpr PixelFormat kTranslateViewers[] = {
    {16, 16, 0, 1, 31, 63, 31, 11, 5, 0},     // 565
    {16, 15, 0, 1, 31, 31, 31, 10, 5, 0},     // 555
    {16, 16, 1, 1, 31, 63, 31, 11, 5, 0},     // 565, big-endian
    {8, 8, 0, 1, 7, 7, 3, 0, 3, 6},           // BGR233
    {32, 24, 0, 1, 255, 255, 255, 0, 8, 16},  // BGR888
    {32, 24, 1, 1, 255, 255, 255, 16, 8, 0},  // RGB888, big-endian
};
const char* kTranslateNames[] = {"565", "555", "565be", "bgr233", "bgr888", "rgb888be"};

void BM_Translate(benchmark::State& state) {
    static const std::vector<uint32_t> photo = PhotoFrame();
    const PixelFormat& viewer = kTranslateViewers[state.range(0)];
    PixelTranslator t;
    t.UseLocalFormat(kScreen, kWidth, kHeight);
    t.UseViewerFormat(viewer);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        t.ConvertPixels(reinterpret_cast<const uint8_t*>(photo.data()), out.data(),
                        ScrRect{0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.SetLabel(kTranslateNames[state.range(0)]);
}
BENCHMARK(BM_Translate)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

template <typename Out>
void ShiftMask(const std::vector<uint32_t>& in, uint8_t* dest, const PixelFormat& f) {
    const uint32_t rd = 8 - std::bit_width(uint32_t(f.redMax)), gd = 8 - std::bit_width(uint32_t(f.greenMax)),
                   bd = 8 - std::bit_width(uint32_t(f.blueMax));
    const uint32_t rs = f.redShift, gs = f.greenShift, bs = f.blueShift;
    const bool swap = f.bigEndian && f.bitsPerPixel > 8;
    Out* __restrict d = reinterpret_cast<Out*>(dest);
    const uint32_t* __restrict p = in.data();
    const size_t n = in.size();
    if (!swap) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t v = p[i];
            d[i] = Out(((v >> 16) & 255) >> rd << rs | ((v >> 8) & 255) >> gd << gs | (v & 255) >> bd << bs);
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = p[i];
        Out o = Out(((v >> 16) & 255) >> rd << rs | ((v >> 8) & 255) >> gd << gs | (v & 255) >> bd << bs);
        if constexpr (sizeof(Out) == 2) o = Out(o << 8 | o >> 8);
        if constexpr (sizeof(Out) == 4) o = __builtin_bswap32(o);
        d[i] = o;
    }
}

void BM_TranslateShiftMaskBaseline(benchmark::State& state) {
    static const std::vector<uint32_t> photo = PhotoFrame();
    const PixelFormat& viewer = kTranslateViewers[state.range(0)];
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        if (viewer.bitsPerPixel == 8) ShiftMask<uint8_t>(photo, out.data(), viewer);
        if (viewer.bitsPerPixel == 16) ShiftMask<uint16_t>(photo, out.data(), viewer);
        if (viewer.bitsPerPixel == 32) ShiftMask<uint32_t>(photo, out.data(), viewer);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.SetLabel(kTranslateNames[state.range(0)]);
}
BENCHMARK(BM_TranslateShiftMaskBaseline)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
