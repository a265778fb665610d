// The sound engine's costs: one OnRecord (real coder, noise suppression off and on) and one Pull of a
// jitter buffer per block, as fractions of the 14.51 ms block and as ratios to one bare encode and decode
// measured in the same run; and the mouth-to-ear latency of a tone burst from one client's virtual
// capture to the other's virtual playout through the local test server, against the designed buffering
// (capture unit + jitter threshold + playout stream) and its excess over it, split into its stages
// (captured to sent, sent to pushed into the listener's jitter buffer, pushed to pulled, pulled to
// heard), with the stalls of the whole machine seen meanwhile by a thread that only sleeps; and one device
// callback through the resampler (a device at 48,000 Hz) as a ratio to the same 14.5 ms played straight from
// the buffer at 11,025 Hz.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A burst of tone on cue; the time its first sample was captured.
struct BurstMouth {
    std::atomic<bool> cue{false};
    std::atomic<int64_t> spokeNs{0};
    int left = 0;
    double phase = 0;
    void Feed(int16_t* out, size_t count) {
        const int64_t now = SteadyNs();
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
        const int64_t now = SteadyNs();
        for (size_t i = 0; i < count; ++i)
            if (std::abs(samples[i]) > 3000) {
                heardNs = now - static_cast<int64_t>((count - i) * 1e9 / 11025);
                armed = false;
                return;
            }
    }
};

// The block that carried the burst's first loud samples: when the sender was done with it, and its number.
struct BurstSent {
    std::atomic<bool> armed{false};
    std::atomic<int64_t> sentNs{0};
    std::atomic<uint32_t> number{0};
    int Observe(const char* pcm, int bytes) {
        if (!armed) return 0;
        const auto* samples = reinterpret_cast<const int16_t*>(pcm);
        for (int i = 0; i < bytes / 2; ++i)
            if (std::abs(samples[i]) > 3000) {
                number = CAudioSource::SequenceCounter().load();
                sentNs = SteadyNs();
                armed = false;
                break;
            }
        return 0;
    }
};

// Times the whole process (and the machine under it) did not run a thread that only sleeps 1 ms: any
// wake-up later than 40 ms is a stall. The sound threads stall with it; the devices' clocks do not.
class StallWatch {
public:
    StallWatch()
        : thread_([this] {
              int64_t last = SteadyNs();
              while (running_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const int64_t now = SteadyNs();
                  if (now - last > 40'000'000) {
                      ++stalls;
                      longestMs = std::max(longestMs.load(), (now - last) / 1e6);
                  }
                  last = now;
              }
          }) {}
    ~StallWatch() {
        running_ = false;
        thread_.join();
    }
    std::atomic<int> stalls{0};
    std::atomic<double> longestMs{0};

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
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
    if (!alice.source) return state.SkipWithError("alice has no audio source");
    BurstSent sent;
    alice.source->HookAudioRecEvent(&sent,
                                    [&](const char* pcm, int bytes) { return sent.Observe(pcm, bytes); });
    StallWatch watch;
    // Arg 1: the listener's buffer starts afresh before each burst and settles during the pause, so a
    // burst waits behind the depth the buffer builds from a steady stream, whatever stalls came before.
    // Arg 0: one buffer for the whole run, as in a meeting; a stall of the machine makes the sender's
    // packets late, and the buffer keeps the delay it rebuilt meanwhile until it holds 37.
    const bool settleEach = state.range(0) != 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    double total = 0, depth = 0;
    std::vector<double> each;
    double stage[4] = {};  // captured to sent, sent to pushed, pushed to pulled, pulled to heard
    int bursts = 0, staged = 0;
    for (auto _ : state) {
        if (settleEach) window.buffer.Reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a pause before the burst
        ear.heardNs = 0;
        ear.armed = true;
        sent.sentNs = 0;
        sent.armed = true;
        depth += static_cast<double>(window.buffer.Queued());  // packets the burst will wait behind
        mouth.cue = true;
        if (!WaitUntil([&] { return ear.heardNs.load() != 0; }, std::chrono::seconds(3)))
            return state.SkipWithError("the burst was not heard");
        const double ms = (ear.heardNs - mouth.spokeNs) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        each.push_back(ms);
        ++bursts;
        const int64_t at[5] = {mouth.spokeNs, sent.sentNs, window.pushed.At(sent.number),
                               window.pulled.At(sent.number), ear.heardNs};
        if (std::all_of(std::begin(at), std::end(at), [](int64_t t) { return t != 0; })) {
            for (int i = 0; i < 4; ++i) stage[i] += (at[i + 1] - at[i]) / 1e6;
            ++staged;
        }
    }
    alice.source->UnhookAudioRecEvent(&sent);
    bob.core->MeetingState().RemoveUserWindow(1001);
    // Designed: one capture unit, the 18 blocks the buffer holds ahead after a pause, the 4 playout
    // segments. The buffer's depth settles anywhere from 19 to 36 packets during a pause (it only
    // shortens from 37), so the same sum at the depth found in this run is given too; and the median
    // burst, which one stall of the machine during a burst does not move.
    const double designed = kBlockMs + 18 * kBlockMs + 4 * 2 * kBlockMs;
    const double atDepth = kBlockMs + (depth / bursts) * kBlockMs + 4 * 2 * kBlockMs;
    const double measured = total / bursts;
    state.counters["measured_ms"] = measured;
    state.counters["designed_ms"] = designed;
    state.counters["excess_ms"] = measured - designed;
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    state.counters["median_ms"] = each[each.size() / 2];
    state.counters["median_excess_ms"] = each[each.size() / 2] - designed;
    state.counters["measured_to_designed"] = measured / designed;
    state.counters["queued_ahead"] = depth / bursts;
    state.counters["designed_at_depth_ms"] = atDepth;
    state.counters["excess_at_depth_ms"] = measured - atDepth;
    // The stages (bursts whose every stamp was found), each beside its designed part: the capture unit,
    // nothing for the network, the packets queued ahead, the playout stream.
    if (staged > 0) {
        state.counters["captured_to_sent_ms"] = stage[0] / staged;
        state.counters["sent_to_pushed_ms"] = stage[1] / staged;
        state.counters["pushed_to_pulled_ms"] = stage[2] / staged;
        state.counters["pulled_to_heard_ms"] = stage[3] / staged;
    }
    state.counters["staged_bursts"] = staged;
    state.counters["machine_stalls"] = watch.stalls.load();
    state.counters["longest_stall_ms"] = watch.longestMs.load();
}
BENCHMARK(BM_MouthToEar)->Arg(0)->Arg(1)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
