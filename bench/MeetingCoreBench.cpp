// The meeting core's playout mixer over eight participants (beside plain SSE2 saturating adds) and its
// routing cost per received packet.
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "meeting/AudioMixer.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"

namespace {

// A participant with a full block ready on every pull, so a mixing pass never gets cheaper because
// a window had nothing to play. The constant sample keeps the cost of producing audio down to a
// fill.
class QuietWindow final : public ParticipantVideoPort {
public:
    explicit QuietWindow(int16_t sample) : sample_(sample) {}
    plat::ui::Hwnd GetHwnd() const override { return {}; }
    uint32_t GetLastFrameTime() const override { return 0; }
    bool PullAudioBlock(int16_t* block) override {
        std::fill(block, block + AudioMixer::kBlockSamples, sample_);
        return true;
    }
    void OnAudioPacket(const uint8_t* data, uint32_t length) override {
        // Reading the last byte keeps the delivery observable to the optimizer. It also means that
        // length must be at least 1.
        benchmark::DoNotOptimize(data[length - 1]);
    }

private:
    int16_t sample_;
};

// Reports itself as working and discards what it is given, so no audio device takes part in the
// timing.
class QuietPlayer final : public AudioPlayoutPort {
public:
    bool IsOk() const override { return true; }
    void Write(const uint8_t* data, uint32_t) override { benchmark::DoNotOptimize(data[0]); }
};

class QuietBuffer final : public JitterBufferPort {
public:
    void Reset() override {}
};

class QuietDialog final : public MainWindowPort {
public:
    void UpdateChairMenus() override {}
    void SetTitle(std::string_view) override {}
    void EnableMenuItem(int, bool) override {}
    void ClickMuteButton() override {}
    plat::ui::Hwnd LocalPreviewWindow() override { return {}; }
    void SetLocalPreviewSize(int, int) override {}
    void OnReplayStopped() override {}
    bool TakeEnterAfterCreate() override { return false; }
    bool TakeMainPlaceOnEntry() override { return false; }
    void OnWhiteboardData(const uint8_t* data, uint32_t) override { benchmark::DoNotOptimize(data[0]); }
};

// A running meeting core with fake surroundings. The member order matters: members are destroyed
// in reverse, so the core goes first, while the dialog and the windows it was given raw pointers
// to still exist.
struct Core {
    ClientConfig config{std::filesystem::path()};
    QuietDialog dialog;
    std::vector<std::unique_ptr<QuietWindow>> windows;
    std::unique_ptr<CMeetingCore> core;

    explicit Core(int participants) {
        MeetingCoreParts parts;
        parts.makePlayer = [] { return std::make_unique<QuietPlayer>(); };
        parts.makeJitterBuffer = [] { return std::make_unique<QuietBuffer>(); };
        parts.mainDialog = &dialog;
        core = std::make_unique<CMeetingCore>(config, std::move(parts));
        core->SetRunning(true);
        // The own id lies outside the participants' range, which starts at 100, so no window
        // belongs to the local user. Meeting 7 is the id that BM_RoutePacket passes with its
        // packets.
        core->MeetingState().ownUserId = 1;
        core->MeetingState().meetingId = 7;
        for (int i = 0; i < participants; ++i) {
            // Even participants play -4000 and odd ones 4000. Added in this order the plain sum
            // moves between -4000 and 0, so eight windows end at 0 without reaching the 16-bit
            // limits.
            windows.push_back(std::make_unique<QuietWindow>(static_cast<int16_t>(4000 * (i % 2 ? 1 : -1))));
            // Ids run from 100 upwards, so user 103 is the fourth window. The meeting state gets a
            // plain pointer; ownership stays with the windows vector.
            core->MeetingState().AddUserWindow(100 + static_cast<uint32_t>(i), windows.back().get());
        }
    }
};

// Eight participants' blocks added with clamping: nanoseconds per mixed block of 320 bytes.
void BM_MixEightBlocks(benchmark::State& state) {
    std::vector<std::vector<int16_t>> blocks(8, std::vector<int16_t>(AudioMixer::kBlockSamples));
    for (size_t i = 0; i < blocks.size(); ++i)
        std::fill(blocks[i].begin(), blocks[i].end(), int16_t(5000 * i));
    int16_t mix[AudioMixer::kBlockSamples];
    for (auto _ : state) {
        // The mix has to be cleared on each pass, because adding accumulates into it and the
        // previous pass's sum would otherwise carry over.
        std::fill(std::begin(mix), std::end(mix), int16_t{0});
        // The clamp is really exercised: the first four blocks add up to 0 + 5000 + 10000 + 15000
        // = 30000, and the fifth, at 20000, would take the sum to 50000, past the 16-bit maximum
        // of 32767.
        for (const auto& b : blocks) AudioMixer::Add(mix, b.data(), AudioMixer::kBlockSamples);
        benchmark::DoNotOptimize(mix);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MixEightBlocks);

// Baseline for the row above: the same blocks added with SSE2 16-bit saturating adds, written out here.
void BM_MixEightBlocksSaturatingBaseline(benchmark::State& state) {
    std::vector<std::vector<int16_t>> blocks(8, std::vector<int16_t>(AudioMixer::kBlockSamples));
    for (size_t i = 0; i < blocks.size(); ++i)
        std::fill(blocks[i].begin(), blocks[i].end(), int16_t(5000 * i));
    // The aligned load and store below need a 16-byte boundary and may fault without it. The
    // vectors' data is read with the unaligned load instead, so nothing is assumed about their
    // storage.
    alignas(16) int16_t mix[AudioMixer::kBlockSamples];
    for (auto _ : state) {
        std::fill(std::begin(mix), std::end(mix), int16_t{0});
        for (const auto& b : blocks) {
            // Each step handles eight 16-bit samples, so the block size must be a multiple of 8 or
            // the last step would run past both arrays. A block of 320 bytes is 160 samples, or 20
            // steps.
            for (size_t i = 0; i < AudioMixer::kBlockSamples; i += 8) {
                const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(mix + i));
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + i));
                _mm_store_si128(reinterpret_cast<__m128i*>(mix + i), _mm_adds_epi16(a, c));
            }
        }
        benchmark::DoNotOptimize(mix);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MixEightBlocksSaturatingBaseline);

// The whole playout refill of the core with eight windows (lock, walk, level, mix, main place, write).
void BM_PlayoutMixEightParticipants(benchmark::State& state) {
    Core c(8);
    // This is set outside the core object, so it outlasts c and still holds for benchmarks that
    // run later in the process.
    MediaMode = kMediaModeLive;
    for (auto _ : state) c.core->MixForPlayout();
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_PlayoutMixEightParticipants);

// One received packet routed, by (sub-type, payload bytes, sender): whiteboard data to the tool hand-off,
// and participant audio into the sender's window.
void BM_RoutePacket(benchmark::State& state) {
    Core c(8);
    const auto subType = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> packet(static_cast<size_t>(state.range(1)), 0x5A);
    const auto sender = static_cast<uint32_t>(state.range(2));
    // One packet buffer is reused for all iterations, so filling it costs nothing inside the loop.
    // The meeting id matches the core's own.
    for (auto _ : state)
        c.core->OnMeetingData(sender, 7, subType, packet.data(), static_cast<uint32_t>(packet.size()));
}
// The arguments are sub-type, payload size and sender. Sender 2 has no window here, as the
// whiteboard row does not aim at one; sender 103 does, so its audio has a window to go to.
BENCHMARK(BM_RoutePacket)
    ->Args({CMeetingCore::kDataWhiteboard, 512, 2})
    ->Args({CMeetingCore::kDataAudio, 44, 103});

}  // namespace
