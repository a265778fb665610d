// Jumps in a large meeting record file (1 GB; PARLEVO_BENCH_RECORD_MB sets another size) against reading
// the file once: a jump to 50 % in a fresh replay (a forward read to it) and one the index already holds.
// Each jump reports its time as a multiple of BM_ReadFileOnce's in the same run (counter x_read_once).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordPlayer.h"

namespace {

class QuietHost final : public ReplayHost {
public:
    void BeginReplay() override {}
    void EndReplay() override {}
    void NotifyRecordStopped() override {}
    void PlayRecord(uint32_t, const uint8_t*, size_t, uint32_t) override {}
    bool PlayUserVideo(uint32_t, const uint8_t*, size_t) override { return true; }
    void CloseUserWindow(uint32_t) override {}
    void OpenUserWindow(uint32_t) override {}
    void ApplyUserEvent(uint32_t, const uint8_t*, size_t) override {}
    void PostProgress(int) override {}
    void ReplayFailed() override {}
};

void PutRecord(std::vector<uint8_t>& out, uint32_t type, uint32_t sub, const std::vector<uint8_t>& payload) {
    const uint32_t words[6] = {type, sub, 0, static_cast<uint32_t>(payload.size()), 2001, 1114948800};
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
}

// The file: per second of meeting 69 audio blocks and 8 video packets of 4 KB, a key frame every 3 s.
const std::string& RecordFile() {
    static const std::string path = [] {
        const char* mb = std::getenv("PARLEVO_BENCH_RECORD_MB");
        const uint64_t target = (mb ? std::strtoull(mb, nullptr, 10) : 1024) << 20;
        std::string p =
            (std::filesystem::temp_directory_path() / ("bench-seek-" + std::to_string(getpid()) + ".rec"))
                .string();
        FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<uint8_t> second;
        std::vector<uint8_t> audio(320, 1), video(4096, 2);
        std::fwrite(std::vector<uint8_t>(16, 0).data(), 1, 16, f);
        uint64_t written = 16;
        for (uint64_t s = 0; written < target; ++s) {
            second.clear();
            for (int i = 0; i < 69; ++i) {
                if (i % 9 == 0) {
                    video[20] = (s % 3 == 0 && i == 0) ? 1 : 0;
                    PutRecord(second, 2, 100, video);
                }
                PutRecord(second, 3, 0, audio);
            }
            std::fwrite(second.data(), 1, second.size(), f);
            written += second.size();
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The baseline: seconds to read the whole file once, measured by BM_ReadFileOnce (which runs first).
double readOnceSeconds = 0;

// A benchmark's seconds per iteration as a multiple of the baseline.
void ReportAgainstReadingOnce(benchmark::State& state, double seconds) {
    if (readOnceSeconds > 0 && state.iterations() > 0)
        state.counters["x_read_once"] = seconds / static_cast<double>(state.iterations()) / readOnceSeconds;
}

void BM_ReadFileOnce(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        FILE* f = std::fopen(RecordFile().c_str(), "rb");
        size_t total = 0, n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
        seconds += Seconds(start);
    }
    readOnceSeconds = seconds / static_cast<double>(state.iterations());
}

void BM_SeekFreshToHalf(benchmark::State& state) {
    QuietHost host;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        RecordPlayer player(host);
        player.Open(RecordFile());
        player.SeekToPercent(50);
        benchmark::DoNotOptimize(player.Position());
        player.Close();
        seconds += Seconds(start);
    }
    ReportAgainstReadingOnce(state, seconds);
}

void BM_SeekIndexed(benchmark::State& state) {
    QuietHost host;
    RecordPlayer player(host);
    player.Open(RecordFile());
    player.SeekToPercent(100);  // the index now holds every slot
    int slot = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        player.SeekToPercent(slot);
        benchmark::DoNotOptimize(player.Position());
        seconds += Seconds(start);
        slot = (slot + 37) % 101;
    }
    player.Close();
    ReportAgainstReadingOnce(state, seconds);
}

}  // namespace

BENCHMARK(BM_ReadFileOnce)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SeekFreshToHalf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SeekIndexed)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(RecordFile());
    return 0;
}
