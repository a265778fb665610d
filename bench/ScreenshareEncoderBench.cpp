// Speed and output size of the screen-sharing encoders on a full-HD screen: a text-like frame (dark glyph
// strokes on white, a few coloured lines) and a photo-like frame (smooth gradients with grain), 32-bit
// screen to a 32-bit and a 16-bit viewer. Counters: pixels per second and bytes out per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CoRREEncoder.h"
#include "HextileEncoder.h"
#include "RREEncoder.h"
#include "ScreenFrames.h"
#include "scrEncoder.h"

namespace {

using namespace benchscreen;

constexpr PixelFormat kScreen{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
constexpr PixelFormat kViewers[2] = {{32, 24, 0, 1, 255, 255, 255, 16, 8, 0}, {16, 16, 0, 1, 31, 63, 31, 11, 5, 0}};

std::unique_ptr<scrEncoder> MakeEncoder(int encoding) {
    switch (encoding) {
        case 0: return std::make_unique<scrEncoder>();
        case 2: return std::make_unique<RREEncoder>();
        case 4: return std::make_unique<CoRREEncoder>(7);
        default: return std::make_unique<HextileEncoder>();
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
    state.counters["ratio_vs_raw"] = double(bytes) / (double(kWidth) * kHeight * kViewers[state.range(2)].bitsPerPixel / 8);
    state.SetLabel(std::string(encoder->EncodingLabel()) + (state.range(1) == 0 ? " text" : " photo") +
                   (state.range(2) == 0 ? " 32bpp" : " 16bpp"));
}

BENCHMARK(BM_EncodeFrame)
    ->ArgsProduct({{0, 2, 4, 5}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
