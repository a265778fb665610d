// Start-up of parlevo to a shown, logged-in main window (process start to its "main window shown" log
// line, which comes after the login dialog closed on success), against a bare wxWidgets program that
// shows one frame, measured in the same run. Needs a display (run under xvfb-run). The counter
// "ratio_to_bare" is the mean parlevo time over the mean bare-frame time.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ConfServer.h"
#include "sys/Process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool FileHas(const fs::path& p, const std::string& what) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str().find(what) != std::string::npos;
}

// Seconds from the start of argv until the file holds the text; -1 when it does not start or the text is
// not there within 30 s. The process is then ended.
double TimeToText(const std::vector<std::string>& argv, const fs::path& file, const std::string& text) {
    const auto start = Clock::now();
    const plat::SpawnResult r = plat::SpawnProcess(argv);
    if (!r.ok()) return -1;
    bool seen = false;
    while (!(seen = FileHas(file, text)) && Clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::kill(r.pid, SIGTERM);
    plat::WaitProcess(r.pid, 10000);
    return seen ? seconds : -1;
}

void BM_StartupToLoggedInWindow(benchmark::State& state) {
    std::string error;
    auto server = confsrv::ConfServer::StartWithUsers("2001:demo:demo\n", {}, nullptr, &error);
    if (!server) {
        state.SkipWithError(error.c_str());
        return;
    }
    const fs::path work = fs::temp_directory_path() / ("parlevo-bench-" + std::to_string(::getpid()));
    double bareTotal = 0, parlevoTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(work / "home");
        std::ofstream(work / "home" / "client.ini")
            << "server0:127.0.0.1\r\ntcp_port:" << server->TcpPort() << "\r\nudp_port:" << server->UdpPort()
            << "\r\nauto_id:1\r\nlanguage:1033\r\n";
        const double bare = TimeToText({BARE_BIN, (work / "bare.txt").string()}, work / "bare.txt", "shown");
        const double parlevo =
            TimeToText({"/usr/bin/env", "PARLEVO_HOME=" + (work / "home").string(), "PARLEVO_AUDIO=virtual",
                        "PARLEVO_CAMERA=virtual", "XDG_RUNTIME_DIR=" + work.string(), PARLEVO_BIN,
                        "-user_name", "bench"},
                       work / "home" / "log.txt", "main window shown");
        if (bare < 0 || parlevo < 0) {
            state.SkipWithError("a program did not start or did not reach its shown window");
            break;
        }
        state.SetIterationTime(parlevo);
        bareTotal += bare;
        parlevoTotal += parlevo;
        ++runs;
    }
    fs::remove_all(work);
    if (runs > 0) {
        state.counters["bare_ms"] = bareTotal / runs * 1000;
        state.counters["parlevo_ms"] = parlevoTotal / runs * 1000;
        state.counters["ratio_to_bare"] = parlevoTotal / bareTotal;
    }
}
BENCHMARK(BM_StartupToLoggedInWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
