#pragma once
// The encoder as the packetizer uses it, so that the packetizer and the video source can be driven by a
// fake coder in tests; XvidEncoder is the real one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace video {

struct CoderParams {
    int width = 0;
    int height = 0;
    float frameRate = 30.0f;
    int bitRate = 0;    // bits per second for the coder's rate control
    int keyFactor = 3;  // the longest key-frame interval is keyFactor * 5 + 10 frames
};

class VideoFrameCoder {
public:
    virtual ~VideoFrameCoder() = default;
    // Codes one picture in colourSpace with the quantizer. intra in: -1 lets the coder decide, 1 forces a
    // key frame; out: 1 when the frame was coded as a key frame. *length: coded bytes. 0 on success.
    virtual int Encode(const uint8_t* picture, uint8_t* out, size_t outCapacity, int* length, int* intra,
                       int quantizer, int colourSpace, bool greyscale) = 0;
};

using CoderFactory = std::function<std::unique_ptr<VideoFrameCoder>(const CoderParams& params)>;

}  // namespace video
