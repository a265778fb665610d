// The sound engine's costs: one OnRecord (real coder, noise suppression off and on) and one Pull of a
// jitter buffer per block, as fractions of the 14.51 ms block and as ratios to one bare encode and decode
// measured in the same run; and the mouth-to-ear latency of a tone burst from one client's virtual
// capture to the other's virtual playout through the local test server, against the designed buffering
// (capture unit + jitter threshold + playout stream) and its excess over it; and one device callback
// through the resampler (a device at 48,000 Hz) as a ratio to the same 14.5 ms played straight from the
// buffer at 11,025 Hz.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "SoundClients.h"
#include "audio/CursorRing.h"
#include "audio/RateAdapter.h"
#include "msg/MessageThread.h"

namespace {

using namespace soundtest;
constexpr double kBlockMs = 160 * 1000.0 / 11025;

std::vector<short> SpeechLikeBlock(int seed) {
    std::vector<short> block(160);
    for (int i = 0; i < 160; ++i)
        block[i] =
            static_cast<short>(6000 * std::sin(0.07 * (i + 160 * seed)) + 2500 * std::sin(0.31 * i * seed));
    return block;
}

// The wall time of one iteration as a fraction of the 14.51 ms block it handles.
void PerBlock(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["fraction_of_block"] = ms / static_cast<double>(state.iterations()) / kBlockMs;
}

class NullDest final : public CAVDest {
public:
    int OnAudioData(const char*, unsigned) override { return 0; }
    int OnVideoData(const char*, unsigned) override { return 0; }
    int OnScreenData(const char*, unsigned) override { return 0; }
};

void BM_BareEncode(benchmark::State& state) {
    IlbcEncoder encoder;
    const std::vector<short> block = SpeechLikeBlock(1);
    unsigned char frame[38];
    for (auto _ : state) benchmark::DoNotOptimize(encoder.Encode(block.data(), frame));
}
BENCHMARK(BM_BareEncode);

void BM_OnRecord(benchmark::State& state) {
    NullDest dest;
    CAudioSource source(&dest, nullptr, false);
    source.SetNoiseSuppression(state.range(0) != 0);
    const std::vector<short> block = SpeechLikeBlock(1);
    uint32_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        source.Sink().Write(320, reinterpret_cast<const uint8_t*>(block.data()), &written);
        source.ConsumeQueued();
    }
    PerBlock(state, start);
}
BENCHMARK(BM_OnRecord)->Arg(0)->Arg(1);

void BM_BareDecode(benchmark::State& state) {
    IlbcEncoder encoder;
    IlbcDecoder decoder;
    const std::vector<short> block = SpeechLikeBlock(1);
    unsigned char frame[38];
    encoder.Encode(block.data(), frame);
    short out[160];
    for (auto _ : state) benchmark::DoNotOptimize(decoder.Decode(out, frame, 1));
}
BENCHMARK(BM_BareDecode);

// One push and one pull of a talking stream: the steady state of a jitter buffer.
void BM_PushPull(benchmark::State& state) {
    IlbcEncoder encoder;
    AudioJitterBuffer buffer;
    uint8_t packet[54] = {100, 0, 5, 0, 7, 0, 0, 0, 44, 0};
    const std::vector<short> block = SpeechLikeBlock(1);
    encoder.Encode(block.data(), packet + 15);
    int16_t out[160];
    uint32_t n = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(packet + 10, &n, 4);
        ++n;
        buffer.Push(packet, sizeof packet);
        buffer.Pull(out);
    }
    PerBlock(state, start);
}
BENCHMARK(BM_PushPull);

// One 14.5 ms device callback from a 29.02 ms-segment buffer: straight (Arg 0: 160 frames at the buffer's
// rate) or through the resampler (Arg 1: 696 frames at 48,000 Hz).
void BM_DeviceCallback(benchmark::State& state) {
    const bool resampled = state.range(0) != 0;
    plat::audio::CursorRing ring(4 * 640);
    const std::vector<short> block = SpeechLikeBlock(2);
    for (uint32_t at = 0; at < 4 * 640; at += 320)
        ring.WriteAt(at, reinterpret_cast<const uint8_t*>(block.data()), 320);
    plat::audio::RateAdapter adapter(1, 11025, 48000, false);
    std::vector<int16_t> out(696);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (resampled)
            adapter.Play(ring, out.data(), 696);
        else
            ring.Play(reinterpret_cast<uint8_t*>(out.data()), 320);
        benchmark::DoNotOptimize(out.data());
    }
    PerBlock(state, start);
}
BENCHMARK(BM_DeviceCallback)->Arg(0)->Arg(1);

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A burst of tone on cue; the time its first sample was captured.
struct BurstMouth {
    std::atomic<bool> cue{false};
    std::atomic<int64_t> spokeNs{0};
    int left = 0;
    double phase = 0;
    void Feed(int16_t* out, size_t count) {
        const int64_t now = NowNs();
        if (cue.exchange(false)) {
            left = 11025 / 20;  // 50 ms
            spokeNs = now - static_cast<int64_t>(count * 1e9 / 11025);
        }
        for (size_t i = 0; i < count; ++i) {
            out[i] = left > 0 ? static_cast<int16_t>(12000 * std::sin(phase)) : 0;
            phase += 2 * M_PI * 500 / 11025;
            if (left > 0) --left;
        }
    }
};

// The time the first loud sample after a cue was played.
struct BurstEar {
    std::atomic<bool> armed{false};
    std::atomic<int64_t> heardNs{0};
    void Tap(const int16_t* samples, size_t count) {
        if (!armed) return;
        const int64_t now = NowNs();
        for (size_t i = 0; i < count; ++i)
            if (std::abs(samples[i]) > 3000) {
                heardNs = now - static_cast<int64_t>((count - i) * 1e9 / 11025);
                armed = false;
                return;
            }
    }
};

void BM_MouthToEar(benchmark::State& state) {
    plat::ui::HeadlessUiPump pump;
    std::string error;
    auto server = StartServer(&error);
    if (!server) return state.SkipWithError(error.c_str());
    BurstMouth mouth;
    BurstEar ear;
    ListeningWindow window;
    Client alice(
        *server, "alice", [&](int16_t* o, size_t n) { mouth.Feed(o, n); }, VirtualSoundDevice::Tap{});
    Client bob(*server, "bob", VirtualSoundDevice::Silence(),
               [&](const int16_t* s, size_t n) { ear.Tap(s, n); });
    if (!Converse(*server, alice, bob, window)) return state.SkipWithError("the clients could not meet");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double total = 0, depth = 0;
    int bursts = 0;
    for (auto _ : state) {
        ear.heardNs = 0;
        ear.armed = true;
        depth += static_cast<double>(window.buffer.Queued());  // packets the burst will wait behind
        mouth.cue = true;
        if (!WaitUntil([&] { return ear.heardNs.load() != 0; }, std::chrono::seconds(3)))
            return state.SkipWithError("the burst was not heard");
        const double ms = (ear.heardNs - mouth.spokeNs) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++bursts;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a pause again before the next
    }
    bob.core->MeetingState().RemoveUserWindow(1001);
    // Designed: one capture unit, the 18 blocks the buffer holds ahead after a pause, the 4 playout
    // segments. The buffer's depth settles anywhere from 19 to 36 packets during a pause (it only
    // shortens from 37), so the same sum at the depth found in this run is given too.
    const double designed = kBlockMs + 18 * kBlockMs + 4 * 2 * kBlockMs;
    const double atDepth = kBlockMs + (depth / bursts) * kBlockMs + 4 * 2 * kBlockMs;
    const double measured = total / bursts;
    state.counters["measured_ms"] = measured;
    state.counters["designed_ms"] = designed;
    state.counters["excess_ms"] = measured - designed;
    state.counters["measured_to_designed"] = measured / designed;
    state.counters["queued_ahead"] = depth / bursts;
    state.counters["designed_at_depth_ms"] = atDepth;
    state.counters["excess_at_depth_ms"] = measured - atDepth;
}
BENCHMARK(BM_MouthToEar)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
