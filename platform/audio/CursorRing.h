#pragma once
// The storage of a looping device buffer with one moving cursor and position notifications: the backends
// move the cursor as the device plays or captures, and the event is set for every position passed.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "audio/SoundDevice.h"
#include "sys/Sync.h"

namespace plat::audio {

class PLATFORM_API CursorRing {
public:
    explicit CursorRing(uint32_t size) : bytes_(size, 0) {}
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
    void SetNotifications(const std::vector<uint32_t>& positions, Event* event);
    uint32_t Cursor() const;
    // Bytes the cursor has moved since it was made or rewound, every round counted.
    uint64_t Moved() const;
    // Moves the cursor by length bytes: playing copies them out to `out` (may be null), capturing copies
    // `in` over them (null: silence). Sets the event once for each notification position passed.
    void Play(uint8_t* out, uint32_t length);
    void Capture(const uint8_t* in, uint32_t length);
    bool WriteAt(uint32_t offset, const uint8_t* data, uint32_t length);
    bool ReadAt(uint32_t offset, uint8_t* out, uint32_t length) const;
    void Rewind();

private:
    void Move(uint8_t* out, const uint8_t* in, bool capturing, uint32_t length);

    mutable std::mutex lock_;
    std::vector<uint8_t> bytes_;
    uint32_t cursor_ = 0;
    uint64_t moved_ = 0;
    std::vector<uint32_t> positions_;
    Event* event_ = nullptr;
};

// A device buffer over a cursor ring, for either direction: the backends say how far ahead of the
// cursor the device has committed and how it starts.
class RingDeviceBuffer : public OutputBuffer, public CaptureBuffer {
public:
    RingDeviceBuffer(const PcmFormat& format, uint32_t bytes, uint32_t aheadBytes)
        : format_(format), ring_(bytes), ahead_(aheadBytes) {}
    uint32_t Size() const override { return ring_.Size(); }
    void SetNotifications(const std::vector<uint32_t>& positions, Event* event) override {
        ring_.SetNotifications(positions, event);
    }
    void GetCursors(uint32_t* play, uint32_t* write) override {
        const uint32_t cursor = ring_.Cursor();
        if (play) *play = cursor;
        if (write) *write = ring_.Size() ? (cursor + ahead_) % ring_.Size() : 0;
    }
    uint64_t PlayedBytes() const override { return ring_.Moved(); }
    bool WriteAt(uint32_t offset, const uint8_t* data, uint32_t length) override {
        return ring_.WriteAt(offset, data, length);
    }
    bool ReadAt(uint32_t offset, uint8_t* out, uint32_t length) override {
        return ring_.ReadAt(offset, out, length);
    }
    uint32_t ReadPosition() override { return ring_.Cursor(); }
    bool Play() override { return Begin(); }
    bool Start() override { return Begin(); }

protected:
    virtual bool Begin() = 0;

    PcmFormat format_;
    CursorRing ring_;

private:
    uint32_t ahead_;
};

}  // namespace plat::audio
