// The PortAudio device against a JACK server on its dummy driver (under a server name of its own): a
// playout stream and a capture buffer open, run for a second of the stream's own time and close. At
// 11,025 Hz the streams run at the buffers' rate; at 48,000 Hz JACK refuses 11,025 Hz and the resampler
// carries both streams.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "AudioPlayer.h"
#include "SoundCapture.h"
#include "audio/PortAudioDevice.h"

extern char** environ;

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
    // Runs a JACK program; its chatter goes nowhere, and it never holds the test's output open after the
    // test. The process id, or -1.
    static pid_t Spawn(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

    std::string name_;
    pid_t pid_ = -1;
};

class PortAudioSmoke : public ::testing::TestWithParam<int> {};

TEST_P(PortAudioSmoke, PlayoutAndCaptureRunOnJacksDummyDriver) {
    JackDummy jack(GetParam());
    ASSERT_TRUE(jack.Started());
    ASSERT_TRUE(jack.WaitUntilServing(30)) << "the JACK server did not come up";
    // A JACK server that has just started (on a busy machine) sometimes refuses a client stream, and
    // PortAudio then keeps the port it had registered: each try starts PortAudio afresh.
    CountingObserver observer;
    CountingSink sink;
    bool ran = false;
    bool ranASecond = false;
    for (int attempt = 0; attempt < 8 && !ran; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::shared_ptr<plat::audio::PortAudioDevice> device = plat::audio::PortAudioDevice::Open();
        if (!device || device->CaptureDeviceNames().empty()) continue;
        SoundCapture capture;
        plat::Event event(false, false);
        if (capture.Create(device) != 0 || capture.CreateBuffer(&sink, &event) != 0) continue;
        CAudioPlayer player(device);
        if (!player.IsOk()) continue;
        player.AddObserverFirst(&observer);
        ASSERT_EQ(capture.Start(true), 0);
        // Runs until the streams have moved a second of their own time: 22,050 bytes captured and 69
        // blocks asked for. The guard only ends a run whose streams stopped; it is not a measure of speed.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(ranASecond = sink.bytes >= 22050 && observer.raises.load() >= 69) &&
               std::chrono::steady_clock::now() < guard)
            if (event.Wait(50)) capture.ReadAvailable();
        capture.Start(false);
        capture.Release();
        player.RemoveObserver(&observer);
        ran = true;
    }
    ASSERT_TRUE(ran) << "PortAudio could not open a playout stream and a capture buffer on the JACK server";
    EXPECT_TRUE(ranASecond) << "the streams stopped: " << sink.bytes << " bytes captured, "
                            << observer.raises.load() << " blocks played";
    // Capture hands over whole units only.
    EXPECT_EQ(sink.bytes % 320, 0u);
}

// libjack keeps the first server it met for the life of the process: ctest runs each rate on its own.
INSTANTIATE_TEST_SUITE_P(JackRate, PortAudioSmoke, ::testing::Values(11025, 48000),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

}  // namespace
