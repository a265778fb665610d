// Write+read throughput of the byte rings (the locked, growable one and the lock-free one for one writer
// and one reader), beside plain memcpy of the same sizes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/LoopBuffer.h"
#include "base/SpscByteRing.h"

static void BM_LoopBufferWriteRead(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    CLoopBuffer ring;
    std::vector<uint8_t> in(static_cast<size_t>(size), 0x5a), out(static_cast<size_t>(size));
    // Keep the ring part-filled so that runs wrap around the end of the storage.
    std::vector<uint8_t> lead(7777, 1);
    ring.Write(lead.data(), static_cast<int32_t>(lead.size()));
    for (auto _ : state) {
        ring.Write(in.data(), size);
        ring.Read(out.data(), size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_LoopBufferWriteRead)->Arg(320)->Arg(32000);

static void BM_SpscByteRingWriteRead(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    // Room for the lead and the largest run (the locked ring grows to it).
    SpscByteRing ring(64 * 1024);
    std::vector<uint8_t> in(size, 0x5a), out(size);
    // Part-filled like the locked ring above, so that runs wrap around the end of the storage.
    std::vector<uint8_t> lead(7777, 1);
    ring.Write(lead.data(), lead.size());
    for (auto _ : state) {
        if (!ring.Write(in.data(), size) || !ring.Read(out.data(), size)) {
            state.SkipWithError("the ring refused a run");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_SpscByteRingWriteRead)->Arg(320)->Arg(32000);

static void BM_MemcpyTwice(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> in(size, 0x5a), mid(size), out(size);
    for (auto _ : state) {
        std::memcpy(mid.data(), in.data(), size);
        benchmark::ClobberMemory();
        std::memcpy(out.data(), mid.data(), size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_MemcpyTwice)->Arg(320)->Arg(32000);
