// Sound devices and the wrappers over them: segment and unit layout, the refill offset rule, the virtual
// device's pace on a manual clock, a playout recorded to a WAV file and checked with sox, and the
// player's observers changing during a raise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioPlayer.h"
#include "SoundCapture.h"
#include "SoundManager.h"
#include "StreamingSound.h"
#include "audio/VirtualSoundDevice.h"
#include "audio/WavFile.h"
#include "audio/WavPlayer.h"
#include "sys/Paths.h"

namespace {

using plat::audio::VirtualSoundDevice;

class RecordingSink final : public SoundSink {
public:
    int Write(uint32_t length, const uint8_t*, uint32_t* written) override {
        writes.push_back(length);
        *written = length;
        return 0;
    }
    plat::audio::PcmFormat GetFormat() const override { return {}; }
    std::vector<uint32_t> writes;
};

class CountingSource final : public SoundSource {
public:
    int Read(uint8_t* buffer, uint32_t size, uint32_t* read) override {
        std::fill(buffer, buffer + size, 0);
        *read = size;
        ++reads;
        return 0;
    }
    int Reset() override { return 0; }
    plat::audio::PcmFormat GetFormat() const override { return {}; }
    int reads = 0;
};

TEST(SoundLayout, SegmentsUnitsAndTheRefillOffset) {
    EXPECT_EQ(StreamingSound::NotificationPositions(4, 640), (std::vector<uint32_t>{639, 1279, 1919, 2559}));

    plat::ManualClock clock;
    auto device = std::make_shared<VirtualSoundDevice>(VirtualSoundDevice::Silence(),
                                                       VirtualSoundDevice::Tap{}, &clock);
    SoundCapture capture;
    RecordingSink sink;
    plat::Event event(false, false);
    ASSERT_EQ(capture.Create(device), 0);
    ASSERT_EQ(capture.CreateBuffer(&sink, &event), 0);
    EXPECT_EQ(capture.UnitSize(), 320u);
    EXPECT_EQ(capture.BufferSize(), 9600u);
    EXPECT_EQ(capture.Positions().front(), 319u);
    EXPECT_EQ(capture.Positions()[1], 639u);
    EXPECT_EQ(capture.Positions().back(), 9599u);
    // 32 ms is 352 frames, 704 bytes: two units pass, 64 bytes wait for the next read.
    ASSERT_EQ(capture.Start(true), 0);
    EXPECT_EQ(capture.ReadAvailable(), 1);
    clock.Advance(32);
    device->Pump();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_EQ(capture.ReadAvailable(), 0);
    EXPECT_EQ(sink.writes, (std::vector<uint32_t>{640}));
    EXPECT_EQ(capture.ReadAvailable(), 1);
    clock.Advance(12);  // 484 frames in all: 968 bytes, one more unit
    device->Pump();
    EXPECT_EQ(capture.ReadAvailable(), 0);
    EXPECT_EQ(sink.writes, (std::vector<uint32_t>{640, 320}));

    struct Case {
        uint32_t next, play, write, expected;
    } cases[] = {
        {640, 700, 1500, 0},      // the writer fell behind into the segment being played
        {1280, 700, 1500, 0},     // the writer's offset lies between play and write
        {1920, 700, 1500, 1920},  // ahead of the write cursor: left alone
        {640, 2000, 500, 640},    // the writable gap wraps: never moved
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamingSound::NextWriteOffset(c.next, c.play, c.write, 640, 4), c.expected)
            << c.next << " " << c.play;
}

TEST(VirtualSoundDevice, ASegmentEvery29MsOverTenSecondsOfClock) {
    plat::ManualClock clock;
    VirtualSoundDevice device(VirtualSoundDevice::Silence(), VirtualSoundDevice::Tap{}, &clock);
    CountingSource source;
    plat::Event event(false, false);
    std::unique_ptr<StreamingSound> stream;
    CSoundManager& manager = CSoundManager::GetSoundManager();
    ASSERT_EQ(manager.CreateStreaming(&stream, &source, 4, 640, &event, &device), 0);
    EXPECT_EQ(source.reads, 1);  // filled once at creation
    ASSERT_EQ(stream->Play(), 0);
    std::vector<uint32_t> at;
    const uint32_t start = clock.NowMs();
    for (int ms = 1; ms <= 10000; ++ms) {
        clock.Advance(1);
        device.Pump();
        if (event.Wait(0)) {
            at.push_back(clock.NowMs() - start);
            ASSERT_EQ(stream->HandleNotification(), 0);
        }
    }
    // 10,000 ms / 29.025 ms per segment.
    ASSERT_EQ(at.size(), 344u);
    for (size_t i = 1; i < at.size(); ++i) {
        const uint32_t gap = at[i] - at[i - 1];
        EXPECT_TRUE(gap == 29 || gap == 30) << "segment " << i << " after " << gap << " ms";
    }
    EXPECT_NEAR(at.back() / 344.0, 29.0249, 0.01);
    EXPECT_EQ(source.reads, 345);
    EXPECT_EQ(stream->NextWrite(), (344u % 4) * 640);
}

// Writes one block of a 441 Hz tone per raise.
class ToneObserver final : public SnippetObserver {
public:
    void GetSnippet(AudioPlayoutPort& player) override {
        int16_t block[160];
        for (int16_t& s : block) s = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 441 * (n++) / 11025.0));
        player.Write(reinterpret_cast<const uint8_t*>(block), sizeof block);
        ++raises;
    }
    long n = 0;
    int raises = 0;
};

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// Fills every read with its own number: which read a played segment came from.
class NumberingSource final : public SoundSource {
public:
    int Read(uint8_t* buffer, uint32_t size, uint32_t* read) override {
        ++reads;
        std::fill_n(reinterpret_cast<int16_t*>(buffer), size / 2, static_cast<int16_t>(reads));
        *read = size;
        return 0;
    }
    int Reset() override { return 0; }
    plat::audio::PcmFormat GetFormat() const override { return {}; }
    int reads = 0;
};

// The playout thread's part: after a stall of the device's clock (a late wake-up, notifications that
// came together, a whole round of the stream gone by), every segment of device time is still read from
// the source exactly once, and what plays afterwards is as far behind the source as before the stall.
TEST(StreamingSound, EverySegmentOfDeviceTimeIsReadOnceAndStallsAddNoDelay) {
    struct Case {
        uint32_t stallMs;
        const char* what;
    } cases[] = {
        {0, "no stall"},
        {45, "one segment late"},
        {75, "two notifications together"},
        {117, "a whole round: the play cursor is back in the segment it was in"},
        {150, "more than a round"},
        {400, "several rounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::ManualClock clock;
        std::vector<int16_t> played;
        VirtualSoundDevice device(
            VirtualSoundDevice::Silence(),
            [&](const int16_t* s, size_t n) { played.insert(played.end(), s, s + n); }, &clock);
        NumberingSource source;
        plat::Event event(false, false);
        std::unique_ptr<StreamingSound> stream;
        ASSERT_EQ(CSoundManager::GetSoundManager().CreateStreaming(&stream, &source, 4, 640, &event, &device),
                  0);
        ASSERT_EQ(stream->Play(), 0);
        auto run = [&](int ms) {
            for (int i = 0; i < ms; ++i) {
                clock.Advance(1);
                device.Pump();
                if (event.Wait(0)) {
                    ASSERT_GE(stream->RefillPlayed(), 1);
                }
            }
        };
        run(500);
        const size_t stalledAt = played.size();
        clock.Advance(c.stallMs);
        device.Pump();
        const size_t resumedAt = played.size();
        if (event.Wait(0)) {
            ASSERT_GE(stream->RefillPlayed(), 0);
        }
        run(1000);
        // One read at creation, then one per whole segment played.
        EXPECT_EQ(static_cast<size_t>(source.reads), 1 + played.size() / 320);
        // The creation's read fills the first round; read n plays in segment n + 2 from then on, before
        // the stall and after it (what the device played while nobody refilled it is left aside).
        for (size_t k = 4; k < played.size() / 320; ++k) {
            if (k >= stalledAt / 320 && k <= resumedAt / 320) continue;
            ASSERT_EQ(played[k * 320], static_cast<int16_t>(k - 2)) << "segment " << k;
            ASSERT_EQ(played[k * 320 + 319], static_cast<int16_t>(k - 2)) << "segment " << k;
        }
    }
}

TEST(VirtualSoundDevice, APlayoutRecordedToAWavFileIsTheToneAtItsRate) {
    const std::string path = (plat::DataFolder() / "playout.wav").string();
    ToneObserver tone;
    {
        auto device = std::make_shared<VirtualSoundDevice>(VirtualSoundDevice::Silence(),
                                                           VirtualSoundDevice::WavRecorder(path, {}));
        CAudioPlayer player(device);
        ASSERT_TRUE(player.IsOk());
        player.AddObserverFirst(&tone);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        player.RemoveObserver(&tone);
    }
    EXPECT_GT(tone.raises, 40);
    const std::string info =
        Shell("sox --i -r '" + path + "' && sox --i -c '" + path + "' && sox --i -b '" + path + "'");
    EXPECT_EQ(info, "11025\n1\n16\n");
    // sox's own measure of the recording: about a second, with a tone of about 441 Hz in it.
    const std::string stat = Shell("sox '" + path + "' -n stat 2>&1");
    double seconds = 0, rough = 0, maximum = 0;
    std::sscanf(stat.substr(stat.find("Length (seconds):")).c_str(), "Length (seconds): %lf", &seconds);
    std::sscanf(stat.substr(stat.find("Rough   frequency:")).c_str(), "Rough   frequency: %lf", &rough);
    std::sscanf(stat.substr(stat.find("Maximum amplitude:")).c_str(), "Maximum amplitude: %lf", &maximum);
    EXPECT_GT(seconds, 1.0) << stat;
    EXPECT_LT(seconds, 1.6) << stat;
    EXPECT_NEAR(maximum, 6000 / 32768.0, 0.01) << stat;
    EXPECT_GT(rough, 300) << stat;
    EXPECT_LT(rough, 600) << stat;
}

TEST(WavPlayer, PlaysASoundOnceAndStops) {
    const std::string path = (plat::DataFolder() / "ding.wav").string();
    std::vector<int16_t> tone(2205);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(1000 + (i % 50) * 100);
    {
        plat::audio::WavWriter writer(path, {});
        writer.Write(tone.data(), tone.size());
    }
    std::mutex lock;
    std::vector<int16_t> played;
    auto device =
        std::make_shared<VirtualSoundDevice>(VirtualSoundDevice::Silence(), [&](const int16_t* s, size_t n) {
            std::lock_guard<std::mutex> hold(lock);
            played.insert(played.end(), s, s + n);
        });
    plat::audio::WavPlayer player(device);
    EXPECT_FALSE(player.Play((plat::DataFolder() / "missing.wav").string()));
    ASSERT_TRUE(player.Play(path));
    for (int i = 0; i < 200 && player.IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(player.IsPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> hold(lock);
    std::vector<int16_t> sound;
    for (int16_t s : played)
        if (s != 0) sound.push_back(s);
    EXPECT_EQ(sound, tone);  // the whole sound, once, in order
}

// Unhooks itself (and hooks another) from inside its own call.
class SelfUnhooking final : public SnippetObserver {
public:
    SelfUnhooking(CAudioPlayer& player, SnippetObserver& next) : player_(player), next_(next) {}
    void GetSnippet(AudioPlayoutPort&) override {
        ++calls;
        player_.RemoveObserver(this);
        player_.AddObserverFirst(&next_);
    }
    int calls = 0;

private:
    CAudioPlayer& player_;
    SnippetObserver& next_;
};

TEST(AudioPlayer, ObserversMayUnhookAndHookDuringARaiseAndNoOneHookedMeansSilence) {
    plat::ManualClock clock;
    auto device = std::make_shared<VirtualSoundDevice>(VirtualSoundDevice::Silence(),
                                                       VirtualSoundDevice::Tap{}, &clock);
    CAudioPlayer player(device);
    ASSERT_TRUE(player.IsOk());
    ToneObserver tone, older;
    player.AddObserverFirst(&older);
    SelfUnhooking self(player, tone);
    player.AddObserverFirst(&self);
    ASSERT_EQ(player.Refill(), 0);  // two raises: self, older; then tone, older
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(older.raises, 2);
    EXPECT_EQ(tone.raises, 1);
    player.RemoveObserver(&tone);
    player.RemoveObserver(&older);
    ASSERT_EQ(player.Refill(), 0);
    EXPECT_EQ(tone.raises, 1);
    EXPECT_EQ(older.raises, 2);
}

}  // namespace

namespace {

// A 16-bit mono WAV file of the given chunks after the RIFF header.
std::string WriteWavFile(const std::string& name, const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

std::vector<uint8_t> FormatChunk(uint32_t rate) {
    std::vector<uint8_t> c = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(rate >> (8 * i)));
    const uint32_t bytesPerSecond = rate * 2;
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(bytesPerSecond >> (8 * i)));
    c.insert(c.end(), {2, 0, 16, 0});
    return c;
}

}  // namespace

TEST(WavFile, MalformedFilesAreRefusedWithoutReadingPastTheirEnd) {
    // An odd-length last chunk without its pad byte, and no data chunk: the walk must stop at the end.
    std::vector<uint8_t> oddTail = FormatChunk(11025);
    oddTail.insert(oddTail.end(), {'j', 'u', 'n', 'k', 1, 0, 0, 0, 0x55});
    std::string error;
    EXPECT_FALSE(plat::audio::ReadWav(WriteWavFile("parlevo-odd-tail.wav", oddTail), &error));
    EXPECT_EQ(error, "no data chunk");

    // A sample rate of 0 would divide by zero in whoever plays the file.
    std::vector<uint8_t> zeroRate = FormatChunk(0);
    zeroRate.insert(zeroRate.end(), {'d', 'a', 't', 'a', 2, 0, 0, 0, 1, 0});
    EXPECT_FALSE(plat::audio::ReadWav(WriteWavFile("parlevo-zero-rate.wav", zeroRate), &error));
    EXPECT_EQ(error, "unusable sample rate");

    std::vector<uint8_t> good = FormatChunk(11025);
    good.insert(good.end(), {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 0xFF, 0x7F});
    auto wav = plat::audio::ReadWav(WriteWavFile("parlevo-good.wav", good), &error);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples, (std::vector<int16_t>{1, 32767}));
}
