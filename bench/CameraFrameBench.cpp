// Cost of what a camera command does before it reaches the line: reading "protocol.ini" and building a
// frame (address, conversion, finishing step); and of one command on a pseudo-terminal, which adds the
// open, configure, write and close of the port.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FramePort.h"
#include "ProtocolIni.h"

namespace {

std::string BenchIni() {
    std::string path = (std::filesystem::temp_directory_path() / "parlevo-bench-protocol.ini").string();
    std::ofstream out(path);
    out << "[PELCO-D]\nAddress=01\n[PELCOP]\nAddress=01\n[HY]\nAddress=01\n[HTWY]\nAddress=01\n[SYTY]"
           "\nAddress=01\n"
           "[EVI-D100]\nAddress=1\n";
    for (int i = 1; i <= 12; ++i) out << "Pos" << i << "=00000000\n";
    return path;
}

template <class Port>
void BM_BuildFrame(benchmark::State& state) {
    Port port(BenchIni());
    for (auto _ : state) benchmark::DoNotOptimize(port.BuildFrame(FrameOp::ZoomStart, 1));
}
BENCHMARK(BM_BuildFrame<CPelcoDPort>);
BENCHMARK(BM_BuildFrame<CSytyPort>);

void BM_ReadPresetKey(benchmark::State& state) {
    CProtocolIni ini(BenchIni());
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadValue("EVI-D100", "Pos12"));
}
BENCHMARK(BM_ReadPresetKey);

void BM_CommandOnPseudoTerminal(benchmark::State& state) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ::setenv("PARLEVO_COM1", ::ptsname(master), 1);
    CPelcoDPort port(BenchIni());
    char sink[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(port.ZoomStart(1));
        benchmark::DoNotOptimize(::read(master, sink, sizeof sink));
    }
    ::unsetenv("PARLEVO_COM1");
    ::close(slave);
    ::close(master);
}
BENCHMARK(BM_CommandOnPseudoTerminal);

}  // namespace
