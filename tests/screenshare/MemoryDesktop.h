#pragma once
// An in-memory screen for server tests that need no display: a packed 32-bit image the test may paint,
// no thread of its own (updates are pushed by the test), and a switch that makes start-up fail.
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "ScreenDesktop.h"

class MemoryDesktop : public ScreenDesktop {
public:
    static constexpr PixelFormat kFormat{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};

    MemoryDesktop(int width, int height, bool startOk = true)
        : width_(width), height_(height), startOk_(startOk), image_(size_t(width) * size_t(height) * 4, 0) {}

    bool Init() override { return startOk_; }
    bool Running() const override { return startOk_ && running_; }
    // Pretends the desktop's thread ended.
    void SetRunning(bool on) { running_ = on; }
    // Without a thread of its own, a wake-up runs the update cycle (given by the test) at once.
    void Wake() override {
        if (onWake) onWake();
    }
    void PutClipboardText(const std::string& text) override { clipboard_ = text; }
    void DescribeDisplay(ScreenInfo& info) const override {
        info = ScreenInfo{};
        info.width = uint16_t(width_);
        info.height = uint16_t(height_);
        info.format = kFormat;
    }
    size_t FrameBufferSize() const override { return image_.size(); }
    void CopyScreenRect(const ScrRect& rect, uint8_t* dest) override {
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(dest + (size_t(y) * width_ + rect.left) * 4,
                        image_.data() + (size_t(y) * width_ + rect.left) * 4, size_t(rect.Width()) * 4);
    }
    ScrRect CursorArea() override { return {}; }
    // A 2 × 2 white cursor with its hot spot at `pointer`.
    bool Current(plat::screen::CursorImage& image) override {
        image = plat::screen::CursorImage{2, 2, 0, 0, pointerX.load(), pointerY.load(), {~0u, ~0u, ~0u, ~0u}};
        return true;
    }
    void CopyCursorArea(uint8_t*) override {}
    unsigned long CurrentCursor() const override { return 0; }

    std::function<void()> onWake;
    std::atomic<int> pointerX{0}, pointerY{0};
    std::vector<uint8_t>& Image() { return image_; }
    const std::string& Clipboard() const { return clipboard_; }

private:
    int width_, height_;
    bool startOk_;
    std::atomic<bool> running_{true};
    std::vector<uint8_t> image_;
    std::string clipboard_;
};
