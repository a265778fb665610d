#pragma once
// One xvidcore MPEG-4 decoder for pictures of one size, writing top-down pictures in a display colour
// space; a stream whose header announces another size is refused rather than decoded past the caller's
// buffer, and pictures before the first stream header are passed over.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace video {

class XvidDecoder {
public:
    // The bytes held no picture (only stream headers, or nothing at all).
    static constexpr int kNoPicture = 1;

    XvidDecoder(int width, int height);
    ~XvidDecoder();
    XvidDecoder(const XvidDecoder&) = delete;
    XvidDecoder& operator=(const XvidDecoder&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Decodes one coded frame into output (outCapacity bytes) as a width x height picture in colourSpace
    // (RGB24, RGB32, RGB555, RGB565 or I420). 0 when a picture was written, kNoPicture, or a negative
    // error: then the error is logged and the decoder reopened.
    int Decode(const uint8_t* bitstream, size_t length, uint8_t* output, size_t outCapacity, int colourSpace);

private:
    void Open();
    void Close();
    int Fail();

    std::mutex lock_;
    void* handle_ = nullptr;
    int width_;
    int height_;
};

}  // namespace video
