#pragma once
// The storage of a looping device buffer with one moving cursor and position notifications: the backends
// move the cursor as the device plays or captures, and the event is set for every position passed.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sys/Sync.h"

namespace plat::audio {

class CursorRing {
public:
    explicit CursorRing(uint32_t size) : bytes_(size, 0) {}
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
    void SetNotifications(const std::vector<uint32_t>& positions, Event* event);
    uint32_t Cursor() const;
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
    std::vector<uint32_t> positions_;
    Event* event_ = nullptr;
};

}  // namespace plat::audio
