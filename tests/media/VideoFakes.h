#pragma once
// Fakes for the video engine's tests: a coder that records its calls, a sink that keeps the packets, and a
// camera that the test feeds by hand.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ports/AVDest.h"
#include "video/CaptureDevice.h"
#include "video/VideoFrameCoder.h"

namespace videotest {

struct CoderCalls {
    std::mutex lock;
    std::vector<int> quantizers;
    std::vector<int> intraIn;
    int codedLength = 100;  // bytes each frame codes to
};

class FakeCoder final : public video::VideoFrameCoder {
public:
    explicit FakeCoder(std::shared_ptr<CoderCalls> calls) : calls_(std::move(calls)) {}
    int Encode(const uint8_t* picture, uint8_t* out, size_t outCapacity, int* length, int* intra,
               int quantizer, int, bool) override {
        std::lock_guard hold(calls_->lock);
        calls_->quantizers.push_back(quantizer);
        calls_->intraIn.push_back(*intra);
        *length = calls_->codedLength;
        if (static_cast<size_t>(*length) <= outCapacity)
            std::memset(out, picture[0], static_cast<size_t>(*length));
        *intra = *intra == 1 ? 1 : 0;
        return 0;
    }

private:
    std::shared_ptr<CoderCalls> calls_;
};

inline video::CoderFactory FakeCoders(std::shared_ptr<CoderCalls> calls) {
    return [calls](const video::CoderParams&) { return std::make_unique<FakeCoder>(calls); };
}

class PacketSink final : public CAVDest {
public:
    int OnAudioData(const char*, unsigned) override { return 0; }
    int OnVideoData(const char* data, unsigned length) override {
        std::lock_guard hold(lock);
        packets.emplace_back(data, data + length);
        return static_cast<int>(length);
    }
    int OnScreenData(const char*, unsigned) override { return 0; }
    size_t Count() {
        std::lock_guard hold(lock);
        return packets.size();
    }
    std::mutex lock;
    std::vector<std::vector<uint8_t>> packets;
};

// A camera whose frames the test pushes through Feed on its own thread.
class HandCamera final : public plat::CaptureDevice {
public:
    bool Open(uint32_t fourcc, int width, int height) override {
        fourcc_ = fourcc;
        width_ = width;
        height_ = height;
        return openable;
    }
    std::vector<plat::CaptureSize> Sizes() const override { return sizes; }
    bool Start(FrameSink sink) override {
        std::lock_guard hold(lock_);
        sink_ = std::move(sink);
        return true;
    }
    void Stop() override {
        std::lock_guard hold(lock_);
        sink_ = nullptr;
    }
    // Hands one frame to the capture as a streaming thread would.
    void Feed(const uint8_t* frame, size_t length) {
        std::lock_guard hold(lock_);
        if (sink_) sink_(frame, length);
    }
    bool openable = true;
    std::vector<plat::CaptureSize> sizes;

private:
    std::mutex lock_;
    FrameSink sink_;
    uint32_t fourcc_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace videotest
