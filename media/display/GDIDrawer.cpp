/*
 * Scales a packed picture buffer to the window by nearest neighbour and turns the result into the
 * window's bitmap. Create sizes and blanks the buffer, OnMove records the output size, and Present
 * runs Scale into the shared output and then converts that, row by row, into shown_. The shared
 * output is overwritten by each scaling, so two drawers must not present at the same time.
 */
#include "display/GDIDrawer.h"

#include <wx/gdicmn.h>
#include <wx/rawbmp.h>

#include <cstring>

namespace display {

namespace {

// The scaled output of every drawer of this kind, one at a time on the UI thread.
std::vector<uint8_t>& SharedOutput() {
    static std::vector<uint8_t> output(CGDIDrawer::kOutputBytes);
    return output;
}

}  // namespace

CGDIDrawer::CGDIDrawer(int screenBits)
    : bits_(screenBits ? screenBits : wxDisplayDepth()), buffer_(kBufferBytes) {
    // Other depths are treated as 32, since the pixel code below handles just two, three and four
    // bytes.
    if (bits_ != 16 && bits_ != 24 && bits_ != 32) bits_ = 32;
}

int CGDIDrawer::Create(wxWindow* window, int width, int height) {
    overlay_.reset();
    window_ = window;
    const bool taken = SizeTaken(width, height);
    width_ = taken ? width : 0;
    height_ = taken ? height : 0;
    const size_t bytes = static_cast<size_t>(width_) * height_ * BytesPerPixel();
    // Grows but never shrinks, so a smaller picture uses just the front of it.
    if (bytes > buffer_.size()) buffer_.resize(bytes);
    std::memset(buffer_.data(), 0, buffer_.size());
    OnMove();
    return taken ? GetBitCount() : 0;
}

std::vector<int> CGDIDrawer::IndexTable(int outSize, int inSize) {
    std::vector<int> table(static_cast<size_t>(std::max(outSize, 0)));
    // Carries the remainder instead of dividing: 5 outputs from 3 sources add 3 each time and step
    // at 5, giving 0, 0, 1, 1, 2.
    int source = 0, rest = 0;
    for (int i = 0; i < outSize; ++i) {
        table[static_cast<size_t>(i)] = source;
        rest += inSize;
        while (rest >= outSize) {
            rest -= outSize;
            ++source;
        }
    }
    return table;
}

void CGDIDrawer::OnMove() {
    if (!window_) return;
    const wxSize size = window_->GetClientSize();
    SetOutputSize(size.GetWidth(), size.GetHeight());
}

bool CGDIDrawer::Scale(std::vector<uint8_t>& output, int* outPitch) {
    const int bpp = BytesPerPixel();
    // Rows are padded to 4 bytes: 6 pixels of 3 bytes are 18, padded to 20.
    const int pitch = (outWidth_ * bpp + 3) & ~3;
    // Pictures and windows larger than the buffers are not drawn.
    if (width_ <= 0 || height_ <= 0 || outWidth_ <= 0 || outHeight_ <= 0) return false;
    if (static_cast<size_t>(width_) * height_ * bpp > buffer_.size()) return false;
    if (static_cast<size_t>(pitch) * outHeight_ > output.size() || outWidth_ > 1280 || outHeight_ > 1024)
        return false;
    const std::vector<int> columns = IndexTable(outWidth_, width_);
    const std::vector<int> rows = IndexTable(outHeight_, height_);
    const int srcPitch = GetPitch();
    for (int n = 0; n < outHeight_; ++n) {
        // Output row 0 takes the picture's last row, which makes the output bottom-up; Present
        // turns it back.
        const uint8_t* src =
            buffer_.data() + static_cast<size_t>(rows[static_cast<size_t>(outHeight_ - 1 - n)]) * srcPitch;
        uint8_t* out = output.data() + static_cast<size_t>(n) * pitch;
        for (int x = 0; x < outWidth_; ++x)
            std::memcpy(out + x * bpp, src + columns[static_cast<size_t>(x)] * bpp, static_cast<size_t>(bpp));
    }
    *outPitch = pitch;
    return true;
}

int CGDIDrawer::Present() {
    std::vector<uint8_t>& output = SharedOutput();
    int pitch = 0;
    // When scaling is refused, the bitmap shown before stays.
    if (!Scale(output, &pitch)) return 0;
    // The bottom-up output onto the window's bitmap.
    SizeShown(outWidth_, outHeight_);
    {
        wxNativePixelData data(shown_);
        if (!data) return 0;
        wxNativePixelData::Iterator row(data);
        for (int y = 0; y < outHeight_; ++y) {
            const uint8_t* src = output.data() + static_cast<size_t>(outHeight_ - 1 - y) * pitch;
            wxNativePixelData::Iterator p = row;
            for (int x = 0; x < outWidth_; ++x, ++p) {
                if (bits_ == 16) {
                    // Each 5-bit channel moves to the top of its byte: 0x7C00 gives red 31 << 3 =
                    // 248.
                    const int v = src[2 * x] | src[2 * x + 1] << 8;  // shown as RGB555
                    p.Red() = static_cast<uint8_t>((v >> 10 & 31) << 3);
                    p.Green() = static_cast<uint8_t>((v >> 5 & 31) << 3);
                    p.Blue() = static_cast<uint8_t>((v & 31) << 3);
                } else {
                    // Blue comes first in memory; a fourth byte is ignored.
                    const uint8_t* s = src + x * (bits_ / 8);
                    p.Blue() = s[0];
                    p.Green() = s[1];
                    p.Red() = s[2];
                }
            }
            row.OffsetY(data, 1);
        }
    }
    ShowOnWindow();
    return 0;
}

void CGDIDrawer::Clear() {
    std::memset(buffer_.data(), 0, buffer_.size());
    Present();
}

}  // namespace display
