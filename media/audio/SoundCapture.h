#pragma once
// SoundCapture: a looping capture buffer of 30 units that hands whatever has been captured, in whole
// units, to its SoundSink each time its reader asks.
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundStreams.h"

class SoundCapture {
public:
    static constexpr int kUnits = 30;

    // Takes the device to capture from (null: none); 0, or kNotInitialized without one.
    int Create(std::shared_ptr<plat::audio::SoundDevice> device);
    // Units of 320 bytes rounded down to whole sample frames of the sink, 30 of them, a notification at
    // the end of each.
    int CreateBuffer(SoundSink* sink, plat::Event* event);
    int Start(bool start);
    // Passes every whole unit captured since the last read to the sink; 1 when there is none.
    int ReadAvailable();
    void Release();

    uint32_t UnitSize() const { return unitSize_; }
    uint32_t BufferSize() const { return bufferSize_; }
    const std::vector<uint32_t>& Positions() const { return positions_; }

private:
    std::shared_ptr<plat::audio::SoundDevice> device_;
    std::unique_ptr<plat::audio::CaptureBuffer> buffer_;
    SoundSink* sink_ = nullptr;
    uint32_t unitSize_ = 0;
    uint32_t bufferSize_ = 0;
    uint32_t nextReadOffset_ = 0;
    std::vector<uint32_t> positions_;
};
