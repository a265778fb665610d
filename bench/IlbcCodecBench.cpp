// Speech codec speed on synthesized speech: encode and decode time per 20 ms frame, given as a
// real-time factor (seconds of speech per second of one core), and FFmpeg's decoder on the same
// frames in the same run as the baseline for decoding.
#include <benchmark/benchmark.h>

#include <vector>

#include "FfmpegIlbc.h"
#include "IlbcDecoder.h"
#include "IlbcEncoder.h"
#include "SpeechFixture.h"

namespace {

// The speech is synthesized on the first call and kept for the whole process, so the benchmarks
// share the same samples and pay for synthesis outside their timed loops. An empty result is kept
// too, which is why callers test for it before dividing the work into frames.
const std::vector<short>& Speech() {
    static const std::vector<short> speech = speechtest::MakeSpeech(speechtest::ScratchDir());
    return speech;
}

const std::vector<uint8_t>& Frames() {
    static const std::vector<uint8_t> frames = speechtest::EncodeAll(Speech());
    return frames;
}

void Report(benchmark::State& state, size_t frames) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frames));
    // A rate counter is divided by the measured time. For example, 500 frames over 10 iterations
    // are 10 * 500 * 0.020 = 100 s of speech; done in 0.5 s, that reports 200.
    state.counters["realtime_x"] =
        benchmark::Counter(double(state.iterations()) * double(frames) * 0.020, benchmark::Counter::kIsRate);
}

void BM_Encode(benchmark::State& state) {
    const auto& pcm = Speech();
    if (pcm.empty()) return state.SkipWithError("espeak-ng or sox failed");
    // Integer division drops a last partial block, so the encoder is not handed a pointer with
    // less than a full block behind it.
    const size_t frames = pcm.size() / IlbcEncoder::kBlockSamples;
    std::vector<uint8_t> out(IlbcEncoder::kFrameBytes);
    for (auto _ : state) {
        // A new encoder per pass makes every iteration start from the same state; its construction
        // is part of the measured time.
        IlbcEncoder encoder;
        for (size_t f = 0; f < frames; ++f) encoder.Encode(&pcm[f * IlbcEncoder::kBlockSamples], out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, frames);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const auto& frames = Frames();
    if (frames.empty()) return state.SkipWithError("espeak-ng or sox failed");
    const size_t count = frames.size() / IlbcDecoder::kFrameBytes;
    short out[IlbcDecoder::kBlockSamples];
    for (auto _ : state) {
        IlbcDecoder decoder(state.range(0) != 0);
        for (size_t f = 0; f < count; ++f) decoder.Decode(out, &frames[f * IlbcDecoder::kFrameBytes], 1);
        benchmark::DoNotOptimize(out);
    }
    Report(state, count);
}
BENCHMARK(BM_Decode)->ArgName("enhancer")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FfmpegDecode(benchmark::State& state) {
    const auto& frames = Frames();
    if (frames.empty()) return state.SkipWithError("espeak-ng or sox failed");
    for (auto _ : state) {
        // The whole stream goes through one call, so any setup inside that call is timed as well.
        auto pcm = FfmpegDecodeIlbc20(frames);
        if (pcm.empty()) return state.SkipWithError("FFmpeg has no iLBC decoder");
        benchmark::DoNotOptimize(pcm.data());
    }
    Report(state, frames.size() / IlbcDecoder::kFrameBytes);
}
BENCHMARK(BM_FfmpegDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
