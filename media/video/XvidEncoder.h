#pragma once
// One xvidcore MPEG-4 encoder: fixed quantizer per frame, half-pel motion with four vectors per
// macroblock, H.263 quantisation, no B-frames; reopened with the same parameters after an error. Widths
// must be multiples of 16 and heights even (every camera size is), else the coder stays closed.
#include <mutex>

#include "video/VideoFrameCoder.h"

namespace video {

class XvidEncoder final : public VideoFrameCoder {
public:
    explicit XvidEncoder(const CoderParams& params);
    ~XvidEncoder() override;
    XvidEncoder(const XvidEncoder&) = delete;
    XvidEncoder& operator=(const XvidEncoder&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    int Encode(const uint8_t* picture, uint8_t* out, size_t outCapacity, int* length, int* intra,
               int quantizer, int colourSpace, bool greyscale) override;

    static CoderFactory Factory();

private:
    void Open();
    void Close();

    std::mutex lock_;
    CoderParams params_;
    void* handle_ = nullptr;
};

}  // namespace video
