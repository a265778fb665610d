// The screen broadcast's sender with a desktop and a coder the test controls: the chunks that reach the
// sink, the pauses between them, the send queue's gate, and what is said when the capture ends.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "ScreenSource.h"
#include "support/RecordingTarget.h"
#include "support/WaitUntil.h"
#include "video/VideoFrameHeader.h"

namespace {

using broadcast::CScreenSource;

// Runs CScreenSource against fakes for everything it reaches through its links: a small desktop, a
// coder with a fixed output size, a send queue and a pause that doesn't sleep. Rig wires them up,
// and the sink and the pause append to one event log, so a test can check the order of chunks and
// waits exactly. The source works on after a start call returns, so tests wait for a message, a
// header count or the end counter, and hold the sink's lock while they read what it recorded.
class FakeDesktop final : public broadcast::DesktopSource {
public:
    explicit FakeDesktop(bool opens) : opens_(opens) {}
    bool Open() override { return opens_; }
    int Width() const override { return 160; }
    int Height() const override { return 64; }
    // Only the first byte is set, as the coder below never looks at the picture.
    bool Grab(uint8_t* picture) override {
        picture[0] = 0x42;
        return true;
    }

private:
    bool opens_;
};

// Codes every picture to `length` bytes, the first as a key frame.
class SizedCoder final : public video::VideoFrameCoder {
public:
    explicit SizedCoder(int length) : length_(length) {}
    int Encode(const uint8_t*, uint8_t* out, size_t capacity, int* length, int* intra, int quantizer, int csp,
               bool) override {
        // A wrong quantizer or colour space fails the encode, so the tests also pin the values the
        // source passes.
        if (static_cast<size_t>(length_) > capacity || quantizer != 12 || csp != 0) return -1;
        for (int i = 0; i < length_; ++i) out[i] = static_cast<uint8_t>(i);
        *length = length_;
        *intra = frames_++ == 0 ? 1 : 0;
        return 0;
    }

private:
    int length_;
    int frames_ = 0;
};

class ChunkSink final : public CAVDest {
public:
    int OnAudioData(const char*, unsigned) override { return 0; }
    int OnVideoData(const char*, unsigned) override { return 0; }
    int OnScreenData(const char* data, unsigned length) override {
        std::lock_guard hold(lock);
        const auto header = video::VideoFrameHeader::Parse(reinterpret_cast<const uint8_t*>(data), length);
        // A chunk whose header doesn't parse still enters the event log but adds no header, so the
        // two lists can differ in length.
        if (header) headers.push_back(*header);
        events.push_back("chunk");
        return 0;
    }
    std::mutex lock;
    std::vector<video::VideoFrameHeader> headers;
    std::vector<std::string> events;
};

struct Rig {
    explicit Rig(int codedLength, bool opens = true) {
        CScreenSource::Links links;
        links.desktop = [opens] { return std::make_unique<FakeDesktop>(opens); };
        links.coders = [codedLength](const video::CoderParams& p) -> std::unique_ptr<video::VideoFrameCoder> {
            // No coder is made for other parameters, which ties the source to the fake desktop's
            // size and a key factor of 20.
            if (p.width != 160 || p.height != 64 || p.keyFactor != 20) return nullptr;
            return std::make_unique<SizedCoder>(codedLength);
        };
        links.queueBytes = [this] { return queue.load(); };
        // Logs the wait and returns at once. The inner block drops the sink's lock before the
        // queue is touched.
        links.pause = [this](uint32_t ms) {
            {
                std::lock_guard hold(sink.lock);
                sink.events.push_back("pause " + std::to_string(ms));
            }
            // Each gate step drains 20,000 bytes, which is how the queue empties here. The counter
            // is unsigned, so a test must start it at a multiple of 20,000 or it wraps round
            // instead of reaching 0.
            if (ms == CScreenSource::kGateStepMs && queue > 0) queue -= 20000;
        };
        links.continuousEnded = [this] { ++ended; };
        source = std::make_unique<CScreenSource>(&sink, std::move(links));
    }
    ChunkSink sink;
    std::atomic<uint32_t> queue{0};
    std::atomic<int> ended{0};
    // Declared last so that it is destroyed first: its links use the sink, the queue and the
    // counter through this.
    std::unique_ptr<CScreenSource> source;
};

TEST(ScreenSource, OnePictureGoesOutInChunksWithAPauseBeforeEach) {
    plat::ui::RecordingTarget notify;
    Rig rig(25000);
    rig.source->SendOnePicture(notify.Handle());
    ASSERT_TRUE(WaitUntil([&] { return notify.RecordsOf(broadcast::WM_SCREENSENDDONE).size() == 1; }));
    EXPECT_FALSE(rig.source->IsRunning());
    std::lock_guard hold(rig.sink.lock);
    EXPECT_EQ(rig.sink.events,
              (std::vector<std::string>{"pause 250", "chunk", "pause 250", "chunk", "pause 250", "chunk"}));
    ASSERT_EQ(rig.sink.headers.size(), 3u);
    // 25,000 bytes split at 10,240: two full chunks end at 20,480 and 4,520 remain.
    const uint32_t offsets[] = {0, 10240, 20480}, lengths[] = {10240, 10240, 4520};
    for (size_t i = 0; i < 3; ++i) {
        const auto& h = rig.sink.headers[i];
        EXPECT_EQ(h.width, 160u);
        EXPECT_EQ(h.height, 64u);
        EXPECT_EQ(h.totalLength, 25000u);
        EXPECT_EQ(h.offset, offsets[i]);
        EXPECT_EQ(h.length, lengths[i]);
        // The flag belongs to the picture, so all three chunks of the coder's first frame carry
        // it.
        EXPECT_EQ(h.keyFrame, 1);
        EXPECT_EQ(h.lastChunk, i == 2 ? 1 : 0);
    }
    EXPECT_EQ(rig.ended, 0);  // only a continuous broadcast announces its end
}

TEST(ScreenSource, ContinuousWaitsForTheQueueAndAnnouncesItsEnd) {
    Rig rig(100);
    // The steps go 60,000, 40,000, 20,000, hence two pauses of 10 in the log.
    rig.queue = 60000;  // two gate steps bring it under 31,942
    rig.source->StartContinuous(plat::ui::Hwnd{});
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard hold(rig.sink.lock);
        return rig.sink.headers.size() >= 3;
    }));
    // A second start while it runs changes nothing.
    rig.source->SendOnePicture(plat::ui::Hwnd{});
    rig.source->Stop();
    ASSERT_TRUE(WaitUntil([&] { return rig.ended == 1; }));
    std::lock_guard hold(rig.sink.lock);
    // Only the opening events are compared, since the number of pictures sent before Stop takes
    // effect varies. The first picture goes out despite the full queue; the gate holds back the
    // second.
    const std::vector<std::string> start(rig.sink.events.begin(), rig.sink.events.begin() + 5);
    EXPECT_EQ(start, (std::vector<std::string>{"pause 250", "chunk", "pause 10", "pause 10", "pause 250"}));
    EXPECT_EQ(rig.sink.headers[0].keyFrame, 1);
    // At 100 bytes a picture fits one chunk, so the second header is the second picture's.
    EXPECT_EQ(rig.sink.headers[1].keyFrame, 0);
}

TEST(ScreenSource, ADesktopThatCannotBeReadEndsAtOnceAndSaysSo) {
    plat::ui::RecordingTarget notify;
    Rig rig(100, false);
    // With a desktop that fails to open, both signals are due: the message to the window and the
    // end of the continuous broadcast.
    rig.source->StartContinuous(notify.Handle());
    ASSERT_TRUE(WaitUntil([&] { return notify.RecordsOf(broadcast::WM_SCREENSENDDONE).size() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return rig.ended == 1; }));
    std::lock_guard hold(rig.sink.lock);
    // Not even a pause was logged, so the source gave up before its first wait.
    EXPECT_TRUE(rig.sink.events.empty());
}

}  // namespace
