#pragma once
// RemoteScreenView: the receiving side of a screen broadcast. Chunks from the parser thread are put
// back together; each whole picture is decoded on the view's own worker and handed to the display
// (the "Remote Desktop!" window, which draws it on the UI thread).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ScreenChunks.h"
#include "ports/MediaPorts.h"
#include "sys/Thread.h"

namespace broadcast {

// A decoded picture: top-down rows of width x 3 bytes, blue-green-red.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Where decoded pictures go; called on the decode worker.
class ScreenPictureSink {
public:
    virtual ~ScreenPictureSink() = default;
    // The pictures that follow have another size: the display hides until the next one.
    virtual void OnNewSize(int width, int height) = 0;
    virtual void OnPicture(std::shared_ptr<const ScreenPicture> picture) = 0;
    virtual void Hide() = 0;
};

class RemoteScreenView final : public ScreenBroadcastViewPort {
public:
    // Whole pictures waiting for the decoder beyond this are dropped, and decoding waits for a key frame.
    static constexpr size_t kBacklog = 16;

    explicit RemoteScreenView(ScreenPictureSink* sink);
    ~RemoteScreenView() override;
    RemoteScreenView(const RemoteScreenView&) = delete;
    RemoteScreenView& operator=(const RemoteScreenView&) = delete;

    // The chunk length, or 0 when the chunk was dropped.
    uint32_t Accept(const uint8_t* packet, uint32_t length);
    void OnFragment(const uint8_t* data, uint32_t length) override { Accept(data, length); }
    void Hide() override;
    void Reset() override;
    // Waits until every queued picture has been decoded (for tests and shut-down).
    void Drain();

private:
    struct Coded {
        int width = 0, height = 0;
        bool key = false;
        bool newSize = false;
        std::vector<uint8_t> bytes;
    };
    void Run();
    void Decode(Coded& frame);

    ScreenPictureSink* sink_;
    std::mutex receiveLock_;  // the reassembler (parser thread, replay)
    ScreenReassembler reassembler_;
    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<Coded> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    bool waitKey_ = false;
    plat::Thread thread_;
    // Worker state.
    std::unique_ptr<class VideoDecoderHolder> decoder_;
};

}  // namespace broadcast
