#pragma once
// The stretching drawer: a 32-bit off-screen picture stretched over the whole window by the toolkit; it
// clears to "Exposition.BMP" (from the working folder) when that picture exists, else to black.
#include <vector>

#include "display/DIBitsDrawer.h"

namespace display {

class CStretchDrawer final : public CDIBitsDrawer {
public:
    int Create(wxWindow* window, int width, int height) override;
    int GetBitCount() override { return 32; }
    uint8_t* Lock() override { return buffer_.empty() ? nullptr : buffer_.data(); }
    void Unlock() override { Present(); }
    void Clear() override;
    int Present() override;
    void OnMove() override {}
    int GetPitch() override { return width_ * 4; }
    size_t GetBufferBytes() override { return buffer_.size(); }
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    int GetLeft() override { return 0; }
    int GetTop() override { return 0; }

private:
    void Stretch(const wxBitmap& from);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> buffer_;
    wxBitmap picture_;  // the buffer as a bitmap, reused while the size stays
};

}  // namespace display
