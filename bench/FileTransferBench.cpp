// File transfer through the test conference server on loopback: a 10 MB transfer between two engines,
// each protocol second ticked as soon as the last one's blocks have had time to arrive, against the
// protocol's ceiling of 256 blocks (256 KiB) a second; and the delay of an audio-sized priority-1 packet
// queued behind one second of blocks at that ceiling, against the same packet on an idle connection.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ConfServer.h"
#include "FileXferHarness.h"
#include "core/RecordingClient.h"
#include "support/NetPeers.h"

namespace {

using namespace xfertest;
using Clock = std::chrono::steady_clock;

constexpr char kUsers[] = "1001:alice:secret1\n1002:bob:pw2\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");

class Client final : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    std::atomic<TestEngine*> engine{nullptr};
    std::atomic<int64_t> noteAt{0};  // when the last text note arrived (steady-clock ns)
    void OnUserMessage(uint32_t from, const uint8_t* data, uint32_t length) override {
        if (length && data[0] != 0) {
            noteAt = Clock::now().time_since_epoch().count();
            return;
        }
        if (TestEngine* e = engine.load()) e->OnRecv(data, length, from);
    }
};

struct Setup {
    plat::ManualClock clock, serverClock;
    std::unique_ptr<confsrv::ConfServer> server;
    std::unique_ptr<Client> alice, bob;
    Setup() {
        std::string error;
        server = confsrv::ConfServer::StartWithUsers(kUsers, {}, &serverClock, &error);
        alice = Login(1001, "secret1");
        bob = Login(1002, "pw2");
    }
    std::unique_ptr<Client> Login(uint32_t id, const char* pw) {
        auto c = std::make_unique<Client>(testnet::Loopback(), server->TcpPort(), server->UdpPort(), &clock);
        c->Login(id, pw, kVersion);
        c->log.WaitFor("OnLoginResultUI 1 0");
        return c;
    }
};

void BM_Transfer10MB(benchmark::State& state) {
    Setup s;
    const fs::path root = fs::temp_directory_path() / ("filexfer-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "in");
    const Bytes content = Pattern(10 * 1024 * 1024, 1);
    WriteFile(root / "ten.bin", content);
    TestEngine alice(1001), bob(1002);
    bob.downloads = root / "in";
    alice.send = [&](const uint8_t* d, uint32_t n, uint32_t peer) { s.alice->SendToUser(peer, d, n); };
    bob.send = [&](const uint8_t* d, uint32_t n, uint32_t peer) { s.bob->SendToUser(peer, d, n); };
    s.alice->engine = &alice;
    s.bob->engine = &bob;
    int seconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        alice.SendFile(1001, 1002, (root / "ten.bin").string());
        seconds = 0;
        while ((alice.TransferCount() || bob.TransferCount()) && seconds < 2000) {
            alice.OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            bob.OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++seconds;
        }
        wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (ReadFile(root / "in" / "ten.bin") != content) state.SkipWithError("the file arrived damaged");
    }
    const double ceilingSeconds = 10.0 * 1024 / 256;  // 10 MB at 256 KiB a second
    state.counters["protocol_seconds"] = seconds;
    state.counters["ceiling_seconds"] = ceilingSeconds;
    state.counters["throughput_vs_ceiling"] = ceilingSeconds / seconds;
    state.counters["wall_seconds"] = wallSeconds;
    s.alice->engine = nullptr;
    s.bob->engine = nullptr;
    fs::remove_all(root);
}
BENCHMARK(BM_Transfer10MB)->Iterations(1)->Unit(benchmark::kSecond);

// The delay of one 100-byte note from alice to bob; with a burst, behind 256 block packets.
double NoteDelayUs(Setup& s, bool burst) {
    if (burst) {
        const Bytes block = filexfer::BuildFilePacket(
            {filexfer::FilePacketType::kBlock, 1, 1, 1001, 1002, 0, 1, 0}, Pattern(1024, 2).data(), 1024);
        for (int i = 0; i < 256; ++i) s.alice->SendToUser(1002, block.data(), uint32_t(block.size()));
    }
    const Bytes note(100, 'a');
    s.bob->noteAt = 0;
    const auto start = Clock::now();
    s.alice->SendToUser(1002, note.data(), uint32_t(note.size()));
    while (s.bob->noteAt == 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
    const auto end = Clock::time_point(Clock::duration(s.bob->noteAt.load()));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the burst drains before the next one
    return std::chrono::duration<double, std::micro>(end - start).count();
}

void BM_AudioDelayBehindOneSecondOfBlocks(benchmark::State& state) {
    Setup s;
    double idle = 0, behind = 0;
    int n = 0;
    for (auto _ : state) {
        idle += NoteDelayUs(s, false);
        behind += NoteDelayUs(s, true);
        ++n;
    }
    state.counters["idle_us"] = idle / n;
    state.counters["behind_blocks_us"] = behind / n;
    state.counters["delay_ratio"] = behind / idle;
}
BENCHMARK(BM_AudioDelayBehindOneSecondOfBlocks)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
