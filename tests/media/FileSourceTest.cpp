// The media-file source: the encoder's pacing, formats and quality, and the listener as a stub player
// library drives it (start, sound, pictures, pause, stop).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "FileSource.h"
#include "MediaPlayerLibrary.h"
#include "net/SendQueue.h"

namespace {

using broadcast::CFileSource;
using broadcast::FileSourceEncoder;

struct CoderLog {
    std::mutex lock;
    std::vector<std::string> events;  // "open WxH csp" / "code q"
    void Add(std::string e) {
        std::lock_guard hold(lock);
        events.push_back(std::move(e));
    }
    std::vector<std::string> Take() {
        std::lock_guard hold(lock);
        return std::exchange(events, {});
    }
};

class LoggingCoder final : public video::VideoFrameCoder {
public:
    LoggingCoder(CoderLog& log, const video::CoderParams& p) : log_(log) {
        log_.Add("open " + std::to_string(p.width) + "x" + std::to_string(p.height) + " " +
                 std::to_string(p.bitRate));
    }
    int Encode(const uint8_t*, uint8_t*, size_t, int* length, int* intra, int quantizer, int csp,
               bool) override {
        log_.Add("code q" + std::to_string(quantizer) + " csp" + std::to_string(csp));
        *length = 500;
        *intra = 1;
        return 0;
    }

private:
    CoderLog& log_;
};

class CountingSink final : public CAVDest {
public:
    int OnAudioData(const char*, unsigned) override { return 0; }
    int OnVideoData(const char*, unsigned length) override {
        ++packets;
        return static_cast<int>(length);
    }
    int OnScreenData(const char*, unsigned) override { return 0; }
    std::atomic<int> packets{0};
};

struct EncoderRig {
    EncoderRig() {
        FileSourceEncoder::Links links;
        links.coders = [this](const video::CoderParams& p) {
            return std::make_unique<LoggingCoder>(coder, p);
        };
        links.clock = &clock;
        links.queueBytes = [this] { return queue.load(); };
        encoder = std::make_unique<FileSourceEncoder>(&sink, 12, 2, std::move(links));
    }
    CoderLog coder;
    CountingSink sink;
    plat::ManualClock clock;
    std::atomic<uint32_t> queue{0};
    std::unique_ptr<FileSourceEncoder> encoder;
};

TEST(FileSourceEncoder, PacesFramesInTenSecondWindows) {
    EncoderRig rig;
    rig.encoder->SetQuality(10, 8);
    rig.encoder->SetFormat(32, 16, 24);
    rig.encoder->SetPaused(false);
    rig.coder.Take();
    const std::vector<uint8_t> frame(32 * 16 * 3, 1);
    rig.clock.Set(1000);
    rig.encoder->OnFrame(frame.data());  // opens the window: nothing has passed yet
    // At 8 frames a second the n-th frame of a window needs more than n x 125 ms.
    int sent = 0;
    for (uint32_t t = 1001; t <= 2000; t += 5) {
        rig.clock.Set(t);
        rig.encoder->OnFrame(frame.data());
        sent = rig.sink.packets;
    }
    EXPECT_EQ(sent, 7);  // 126, 251, ..., 876: the eighth needs more than 1,000 ms
    rig.clock.Set(2001);
    rig.encoder->OnFrame(frame.data());
    EXPECT_EQ(rig.sink.packets, 8);
    rig.clock.Set(2124);  // the ninth needs more than 1,125 ms: dropped, not queued
    rig.encoder->OnFrame(frame.data());
    rig.clock.Set(2126);
    rig.encoder->OnFrame(frame.data());
    EXPECT_EQ(rig.sink.packets, 9);
    // A long send queue drops the frame (2.5 x the largest frame so far: 4,096 at start).
    rig.queue = 10241;
    rig.clock.Set(2300);
    rig.encoder->OnFrame(frame.data());
    EXPECT_EQ(rig.sink.packets, 9);
    rig.queue = 0;
    rig.encoder->SetPaused(true);
    rig.clock.Set(2500);
    rig.encoder->OnFrame(frame.data());
    EXPECT_EQ(rig.sink.packets, 9);
}

TEST(FileSourceEncoder, DepthsChooseTheColourSpaceAndBadFormatsStopCoding) {
    EncoderRig rig;
    rig.encoder->SetPaused(false);
    const std::vector<uint8_t> frame(64 * 32 * 4, 1);
    uint32_t t = 0;
    auto code = [&] {
        t += 20000;  // a new window each time: the frame always passes the pacing
        rig.clock.Set(t);
        rig.encoder->OnFrame(frame.data());
        t += 1000;
        rig.clock.Set(t);
        rig.encoder->OnFrame(frame.data());
    };
    struct Case {
        int bits;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {16, {"open 64x32 368640", "code q12 csp10"}},
        {24, {"open 64x32 368640", "code q12 csp0"}},
        {32, {"open 64x32 368640", "code q12 csp1000"}},
        {8, {}},  // no colour space for 8 bits: nothing is coded with the previous format
        {32, {"open 64x32 368640", "code q12 csp1000"}},
    };
    for (const Case& c : cases) {
        rig.encoder->SetFormat(64, 32, c.bits);
        code();
        EXPECT_EQ(rig.coder.Take(), c.expected) << c.bits;
        EXPECT_EQ(rig.encoder->FormatValid(), !c.expected.empty()) << c.bits;
    }
    // A size the coder refuses leaves the format invalid too.
    rig.encoder->SetFormat(4000, 16, 32);
    code();
    EXPECT_EQ(rig.coder.Take(), std::vector<std::string>{});
    EXPECT_EQ(rig.encoder->FrameBytes(), size_t{4000} * 16 * 4);
}

TEST(FileSourceEncoder, QualityZeroKeepsTheValuesButSetsTheQuantizerToEight) {
    EncoderRig rig;
    rig.encoder->SetQuality(10, 8);
    EXPECT_EQ(rig.encoder->Quantizer(), 10);
    rig.encoder->SetQuality(0, 0);
    EXPECT_EQ(rig.encoder->Quality(), 10);
    EXPECT_EQ(rig.encoder->FrameRate(), 8);
    EXPECT_EQ(rig.encoder->Quantizer(), 8);
    rig.encoder->SetQuality(40, 0);
    EXPECT_EQ(rig.encoder->Quantizer(), 31);
    rig.encoder->SetFrameRate(12);
    EXPECT_EQ(rig.encoder->FrameRate(), 12);
    EXPECT_EQ(rig.encoder->Quality(), 40);
}

// The listener's surroundings, recorded.
struct ListenerRig {
    ListenerRig() {
        CFileSource::Links links;
        links.encoder = rig.encoder.get();
        links.fileVideoActive = [this](bool on) { Add(on ? "camera off" : "camera on"); };
        links.audioMixing = [this](bool on) { Add(on ? "mix on" : "mix off"); };
        links.mixIn = [this](const uint8_t* pcm, unsigned length) {
            Add("mix " + std::to_string(length) + " " + std::to_string(pcm[0]));
        };
        links.pause = [](uint32_t) {};
        source = std::make_unique<CFileSource>(std::move(links));
    }
    void Add(std::string e) {
        std::lock_guard hold(lock);
        events.push_back(std::move(e));
    }
    EncoderRig rig;
    std::mutex lock;
    std::vector<std::string> events;
    std::unique_ptr<CFileSource> source;
};

TEST(FileSource, AStubPlayerLibraryDrivesTheListener) {
    ListenerRig l;
    l.rig.clock.Set(50000);
    const std::filesystem::path dir = STUB_PLAYER_DIR;
    MediaPlayerLibrary player(dir);
    // The stub plays one 32 x 16 x 32 file: start, a sound block, a picture, pause, stop.
    EXPECT_TRUE(player.Play(l.source.get()));
    EXPECT_EQ(l.events,
              (std::vector<std::string>{"camera off", "mix on", "mix 320 7", "camera on", "mix off"}));
    EXPECT_FALSE(l.source->IsActive());
    EXPECT_EQ(l.rig.coder.Take(), (std::vector<std::string>{"open 32x16 368640"}));
    // The picture came before the pacing let one through; after the stop the encoder is paused.
    l.rig.clock.Set(52000);
    const std::vector<uint8_t> frame(32 * 16 * 4, 3);
    l.source->OnVideo(frame.data());
    EXPECT_EQ(l.rig.sink.packets, 0);
}

TEST(FileSource, AnAudioOnlyFileLeavesTheCameraSending) {
    ListenerRig l;
    l.source->OnStart("song.wav", 0, 0, 0);
    EXPECT_TRUE(l.source->IsActive());
    const uint8_t block[320] = {9};
    l.source->OnAudio(block);
    l.source->OnPause();
    l.source->OnStop();
    EXPECT_EQ(l.events, (std::vector<std::string>{"mix on", "mix 320 9", "camera on", "mix off"}));
    EXPECT_TRUE(l.rig.coder.Take().empty());
}

}  // namespace
