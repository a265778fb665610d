#pragma once
// The last 30 seconds of send decisions of a video source (frame tick -> sent or dropped for bandwidth),
// and the quantizer step they call for.
#include <cstdint>
#include <map>
#include <mutex>

namespace video {

class FrameEventWindow {
public:
    static constexpr uint32_t kSpanMs = 30000;

    // Adds the decision of the frame noted at tick; a tick already held is not stored again. Entries
    // older than the span before tick go.
    void Add(uint32_t tick, bool sent);
    // The quantizer after one step: finer when drops are rare, coarser when they are frequent.
    int Step(int q);
    size_t Size();

private:
    std::mutex lock_;
    std::map<uint32_t, bool> events_;
};

}  // namespace video
