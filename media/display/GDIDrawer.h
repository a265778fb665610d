#pragma once
// The scaling drawer: a packed buffer at the screen's bit count, scaled to the window by nearest-neighbour
// index tables into an output shared by all such drawers (they all run on the UI thread).
#include <vector>

#include "display/DIBitsDrawer.h"

namespace display {

class CGDIDrawer final : public CDIBitsDrawer {
public:
    // The buffer's size at first; larger pictures grow it (up to kMaxSide on each side).
    static constexpr size_t kBufferBytes = 768 * 576 * 4;
    static constexpr size_t kOutputBytes = 1280 * 1024 * 4;

    // screenBits: the screen's bits per pixel (0: ask the display).
    explicit CGDIDrawer(int screenBits = 0);

    int Create(wxWindow* window, int width, int height) override;
    int GetBitCount() override { return bits_ == 16 ? 15 : bits_; }
    uint8_t* Lock() override { return buffer_.data(); }
    void Unlock() override { Present(); }
    void Clear() override;
    int Present() override;
    void OnMove() override;
    int GetPitch() override { return width_ * BytesPerPixel(); }
    size_t GetBufferBytes() override { return buffer_.size(); }
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    int GetLeft() override { return 0; }
    int GetTop() override { return 0; }
    // The window's size as OnMove takes it: the width rounded up to even.
    void SetOutputSize(int width, int height) {
        outWidth_ = width + (width & 1);
        outHeight_ = height;
    }
    int OutWidth() const { return outWidth_; }
    int OutHeight() const { return outHeight_; }

    // For each of outSize positions the source position floor(i * inSize / outSize), by repeated subtraction.
    static std::vector<int> IndexTable(int outSize, int inSize);
    // The scaled picture as the bottom-up, 4-byte-padded rows the output holds; false when it does not fit.
    bool Scale(std::vector<uint8_t>& output, int* outPitch);

private:
    int BytesPerPixel() const { return (bits_ + 7) / 8; }

    int bits_;
    int width_ = 0, height_ = 0;
    int outWidth_ = 0, outHeight_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace display
