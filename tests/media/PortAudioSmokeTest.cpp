// The PortAudio device against a JACK server on its dummy driver (under a server name of its own): a
// playout stream and a capture buffer open, run for a second of the stream's own time and close. At
// 11,025 Hz the streams run at the buffers' rate; at 48,000 Hz JACK refuses 11,025 Hz and the resampler
// carries both streams.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "AudioPlayer.h"
#include "SoundCapture.h"
#include "audio/PortAudioDevice.h"

namespace {

class CountingObserver final : public SnippetObserver {
public:
    void GetSnippet(AudioPlayoutPort& player) override {
        int16_t block[160] = {};
        player.Write(reinterpret_cast<const uint8_t*>(block), sizeof block);
        ++raises;
    }
    std::atomic<int> raises{0};
};

class CountingSink final : public SoundSink {
public:
    int Write(uint32_t length, const uint8_t*, uint32_t* written) override {
        bytes += length;
        *written = length;
        return 0;
    }
    plat::audio::PcmFormat GetFormat() const override { return {}; }
    uint32_t bytes = 0;
};

class JackDummy {
public:
    explicit JackDummy(int rate)
        : name_("parlevo-" + std::to_string(::getpid()) + "-" + std::to_string(rate)) {
        ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // A client that comes before the server is up must not start a server of its own under that name.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        std::vector<std::string> args = {"jackd", "-n",
                                         name_,   "--no-realtime",
                                         "-d",    "dummy",
                                         "-r",    std::to_string(rate),
                                         "-p",    rate == 11025 ? "160" : "1024"};
        pid_ = Spawn(args);
    }
    ~JackDummy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool Started() const { return pid_ > 0; }
    // Waits until the server takes clients (jack_wait connects as one); false when it does not within
    // the time-out. A busy machine may take seconds to bring the server up.
    bool WaitUntilServing(int seconds) const {
        const pid_t waiter = Spawn({"jack_wait", "-w", "-s", name_, "-t", std::to_string(seconds)});
        int status = 0;
        return waiter > 0 && ::waitpid(waiter, &status, 0) == waiter && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    // Runs a JACK program; its chatter goes nowhere, it never holds the test's output open after the test,
    // and it dies with the test (a test ended by its time-out leaves no server behind). The id, or -1.
    static pid_t Spawn(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }

    std::string name_;
    pid_t pid_ = -1;
};

// One try in a child process, so that a refusal that the audio library answers with an abort of its own is a
// failed try and not the end of the test. 0: the streams moved a second of their own time in whole units;
// 1: they could not be opened or started; 2: they stopped; 3: capture handed over a part of a unit.
int TryOnce() {
    std::shared_ptr<plat::audio::PortAudioDevice> device = plat::audio::PortAudioDevice::Open();
    if (!device || device->CaptureDeviceNames().empty()) return 1;
    CountingObserver observer;
    CountingSink sink;
    SoundCapture capture;
    plat::Event event(false, false);
    if (capture.Create(device) != 0 || capture.CreateBuffer(&sink, &event) != 0) return 1;
    CAudioPlayer player(device);
    if (!player.IsOk()) return 1;
    player.AddObserverFirst(&observer);
    if (capture.Start(true) != 0) {
        capture.Release();
        player.RemoveObserver(&observer);
        return 1;
    }
    // Runs until the streams have moved a second of their own time: 22,050 bytes captured and 69 blocks
    // asked for. The guard only ends a run whose streams stopped; it is not a measure of speed.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ranASecond = false;
    while (!(ranASecond = sink.bytes >= 22050 && observer.raises.load() >= 69) &&
           std::chrono::steady_clock::now() < guard)
        if (event.Wait(50)) capture.ReadAvailable();
    capture.Start(false);
    capture.Release();
    player.RemoveObserver(&observer);
    if (!ranASecond) {
        std::fprintf(stderr, "the streams stopped: %u bytes captured, %d blocks played\n", sink.bytes,
                     observer.raises.load());
        return 2;
    }
    return sink.bytes % 320 == 0 ? 0 : 3;
}

class PortAudioSmoke : public ::testing::TestWithParam<int> {};

TEST_P(PortAudioSmoke, PlayoutAndCaptureRunOnJacksDummyDriver) {
    JackDummy jack(GetParam());
    ASSERT_TRUE(jack.Started());
    ASSERT_TRUE(jack.WaitUntilServing(30)) << "the JACK server did not come up";
    // A JACK server that has just started (on a busy machine) sometimes refuses a client stream or the
    // connection of its ports; PortAudio then keeps the port it had registered, or aborts while cleaning
    // up. Each try runs in a fresh child.
    int result = 1;
    int aborted = 0;
    for (int attempt = 0; attempt < 6 && result == 1; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::_exit(TryOnce());
        }
        // A try that hangs in the library is ended and counts as refused.
        int status = 0;
        pid_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        if (WIFEXITED(status)) {
            result = WEXITSTATUS(status);
        } else {
            ++aborted;  // tried again
        }
    }
    EXPECT_NE(result, 1) << "PortAudio could not open a playout stream and a capture buffer on the JACK "
                            "server (tries that aborted: "
                         << aborted << ")";
    EXPECT_NE(result, 2) << "the streams stopped";
    EXPECT_NE(result, 3) << "capture handed over a part of a unit";
    EXPECT_EQ(result, 0);
}

// libjack keeps the first server it met for the life of the process: ctest runs each rate on its own.
INSTANTIATE_TEST_SUITE_P(JackRate, PortAudioSmoke, ::testing::Values(11025, 48000),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

}  // namespace
