// The audio source's block path with injected blocks and a coder that keeps what it was given: the voice
// gate, pausing, the media mix and its clamping, observers and their short-circuit, and the consumer's
// drop rule.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioSource.h"
#include "VoiceDetector.h"

namespace {

// Keeps the samples it codes; the frame carries the first sample.
class KeepingEncoder final : public BlockEncoder {
public:
    explicit KeepingEncoder(std::vector<std::vector<short>>& coded) : coded_(coded) {}
    int Encode(const short* samples, unsigned char* out) override {
        coded_.emplace_back(samples, samples + 160);
        std::memset(out, 0, 38);
        std::memcpy(out, samples, 2);
        return 38;
    }

private:
    std::vector<std::vector<short>>& coded_;
};

class PacketSink final : public CAVDest {
public:
    int OnAudioData(const char* data, unsigned length) override {
        EXPECT_EQ(length, 44u);
        numbers.push_back(static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                          static_cast<uint8_t>(data[2]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24);
        EXPECT_EQ(data[4], 0);
        return 0;
    }
    int OnVideoData(const char*, unsigned) override { return 0; }
    int OnScreenData(const char*, unsigned) override { return 0; }
    std::vector<uint32_t> numbers;
};

class AudioSourceBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        voice::Shared() = {};
        CAudioSource::SequenceCounter() = 0;
    }
    // One block of a constant sample (loud when large) written to the capture ring.
    void Queue(short value, int blocks = 1) {
        std::vector<short> block(160, value);
        for (int i = 0; i < blocks; ++i) {
            // A loud block alternates in sign so that the DC estimate stays near 0.
            if (value != 0)
                for (size_t k = 0; k < block.size(); ++k)
                    block[k] = static_cast<short>(k % 2 ? value : -value);
            uint32_t written = 0;
            source.Sink().Write(320, reinterpret_cast<const uint8_t*>(block.data()), &written);
        }
    }
    void Run(short value, int blocks = 1) {
        for (int i = 0; i < blocks; ++i) {
            Queue(value);
            source.ConsumeQueued();
        }
    }

    std::vector<std::vector<short>> coded;
    PacketSink sink;
    CAudioSource source{&sink, nullptr, false, std::make_unique<KeepingEncoder>(coded)};
};

TEST_F(AudioSourceBlocks, WithoutADeviceTheSourceIsNotCreated) {
    EXPECT_FALSE(source.IsCreated());
}

TEST_F(AudioSourceBlocks, TheVoiceGateHoldsSilenceBackAndTheNumbersShowTheGap) {
    source.SetVad(true);
    Run(8000, 2);  // talking: sent as 1, 2
    Run(0, 69);    // 69 quiet blocks still go out (3 .. 71)
    ASSERT_EQ(sink.numbers.size(), 71u);
    Run(0, 30);  // the 70th quiet block on is held back (72 .. 101)
    EXPECT_EQ(sink.numbers.size(), 71u);
    Run(8000);  // speech again: number 102, a jump over the blocks judged silent
    ASSERT_EQ(sink.numbers.size(), 72u);
    EXPECT_EQ(sink.numbers[70], 71u);
    EXPECT_EQ(sink.numbers[71], 102u);
    EXPECT_EQ(voice::Shared().quietCount, 0);
}

TEST_F(AudioSourceBlocks, PausedSendingStopsTheCounterAndTheDetectorButNotTheObservers) {
    int seen = 0;
    source.HookAudioRecEvent(this, [&](const char*, int bytes) {
        EXPECT_EQ(bytes, 320);
        ++seen;
        return 0;
    });
    source.SetSendPaused(true);
    Run(8000, 5);
    EXPECT_TRUE(sink.numbers.empty());
    EXPECT_EQ(CAudioSource::SequenceCounter().load(), 0u);
    EXPECT_EQ(voice::Shared().threshold, 1500u);
    EXPECT_EQ(seen, 5);
    source.SetSendPaused(false);
    Run(8000);
    EXPECT_EQ(sink.numbers, (std::vector<uint32_t>{1}));
}

TEST_F(AudioSourceBlocks, MediaSoundIsMixedWithClampingAndAlwaysSent) {
    source.SetVad(true);
    voice::Shared().quietCount = 100;  // the detector says silence
    source.SetMixing(true);
    Run(0);  // the mix ring is empty: sent unmixed although silent
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0][0], 0);

    struct Case {
        short mic, media, expected;
    } cases[] = {{30000, 10000, 32767}, {-30000, -10000, -32768}, {1000, -250, 750}};
    for (const Case& c : cases) {
        std::vector<short> media(160, c.media), mic(160, c.mic);
        source.MixIn(reinterpret_cast<const char*>(media.data()), 320);
        uint32_t written = 0;
        source.Sink().Write(320, reinterpret_cast<const uint8_t*>(mic.data()), &written);
        source.ConsumeQueued();
        EXPECT_EQ(coded.back()[0], c.expected) << c.mic << " + " << c.media;
        EXPECT_EQ(coded.back()[159], c.expected);
    }
    // More than ten blocks of media sound empty the ring, the last one included.
    std::vector<short> media(160, 500);
    for (int i = 0; i < 11; ++i) source.MixIn(reinterpret_cast<const char*>(media.data()), 320);
    Run(0);
    EXPECT_EQ(coded.back()[0], 0);
}

TEST_F(AudioSourceBlocks, AnObserverThatAnswersNonZeroHidesTheBlockFromOlderObservers) {
    std::vector<std::string> calls;
    source.HookAudioRecEvent(&calls, [&](const char*, int) { return calls.push_back("old"), 0; });
    int answer = 1;
    source.HookAudioRecEvent(&answer, [&](const char*, int) { return calls.push_back("new"), answer; });
    Run(100);
    EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
    answer = 0;
    Run(100);
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "new", "old"}));
    // The lock was released: hooking and unhooking from here still works.
    source.UnhookAudioRecEvent(&answer);
    Run(100);
    EXPECT_EQ(calls.back(), "old");
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(AudioSourceBlocks, ElevenQueuedBlocksLoseTheOldestBeforeAnyIsProcessed) {
    for (short i = 1; i <= 11; ++i) Queue(static_cast<short>(i * 100));
    source.ConsumeQueued();
    ASSERT_EQ(coded.size(), 10u);
    EXPECT_EQ(std::abs(coded.front()[0]), 200);
    EXPECT_EQ(std::abs(coded.back()[0]), 1100);
}

TEST_F(AudioSourceBlocks, NoiseSuppressionRunsOnTheBlockAndDoesNotRaiseNoise) {
    uint32_t seed = 7;
    auto noise = [&] {
        std::vector<short> block(160);
        for (short& s : block) {
            seed = seed * 1103515245 + 12345;
            s = static_cast<short>(static_cast<int>((seed >> 16) % 1001) - 500);
        }
        return block;
    };
    auto energy = [](const std::vector<short>& b) {
        double e = 0;
        for (short s : b) e += double(s) * s;
        return e;
    };
    for (bool on : {false, true}) {
        source.SetNoiseSuppression(on);
        double in = 0, out = 0;
        for (int b = 0; b < 200; ++b) {
            const std::vector<short> block = noise();
            uint32_t written = 0;
            source.Sink().Write(320, reinterpret_cast<const uint8_t*>(block.data()), &written);
            source.ConsumeQueued();
            if (!on) {
                EXPECT_EQ(coded.back(), block);
            }
            if (b >= 100) {
                in += energy(block);
                out += energy(coded.back());
            }
        }
        if (on) {
            EXPECT_LT(out, in);
        }
    }
}

}  // namespace
