/*
 * Draws a moving test pattern at a steady rate and reads the frame number back out of a received
 * picture. After Open and Start, the thread in Run waits until each frame is due, has DrawFrame
 * paint it and gives it to the sink. PatternAt decides the colour of each pixel for both formats,
 * and ReadVirtualFrameCounter relies on the same band position and bit order, so the two must
 * change together.
 */
#include "video/VirtualCamera.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat {

// The 0 result doubles as the validity test in both cameras' Open. Odd sides round the chroma
// planes up: 5x3 in I420 takes 15 + 2 * 3 * 2 = 27 bytes.
size_t CaptureFrameBytes(uint32_t fourcc, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    if (fourcc == kFourCcRgb24) return w * h * 3;
    if (fourcc == kFourCcI420) return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
    return 0;
}

namespace {

// Sixteen pixels give each of the 16 counter cells at least one column. Reading the number back
// needs more, a width of 64 and a height of 20.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 1920;

struct Rgb {
    uint8_t r, g, b;
};

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The pattern at (x, y) of frame n, top-down: drifting colour ramps, a square circling the middle, and the
// counter band.
Rgb PatternAt(int x, int y, int width, int height, uint32_t n) {
    const int cellWidth = width / VirtualCamera::kCounterBits;
    if (y >= VirtualCamera::kCounterTop && y < VirtualCamera::kCounterTop + VirtualCamera::kCounterRows &&
        x < cellWidth * VirtualCamera::kCounterBits) {
        // The highest bit is the leftmost cell: frame 5 lights cells 13 and 15, for bits 2 and 0.
        // Only the low 16 bits are drawn, so the number starts again at 0 after 65535.
        const int bit = VirtualCamera::kCounterBits - 1 - x / cellWidth;
        const uint8_t v = (n >> bit) & 1 ? 235 : 16;
        return {v, v, v};
    }
    const int side = std::max(8, std::min(width, height) / 6);
    // The centre moves 3 pixels right and 2 down per frame and jumps back at the end of its range.
    // At 320x240 cx runs from 80 to 239 and cy from 80 to 159, so the square of side 40 stays
    // inside the picture.
    const int cx = width / 2 + static_cast<int>((n * 3) % static_cast<uint32_t>(width / 2)) - width / 4;
    const int cy = height / 2 + static_cast<int>((n * 2) % static_cast<uint32_t>(height / 3)) - height / 6;
    if (x >= cx - side / 2 && x < cx + side / 2 && y >= cy - side / 2 && y < cy + side / 2)
        return {250, 250, 40};
    return {Clamp(40 + (x * 160) / width), Clamp(60 + ((y + static_cast<int>(n)) % height) * 150 / height),
            Clamp(200 - (x + y) * 150 / (width + height))};
}

}  // namespace

void VirtualCamera::DrawFrame(uint32_t fourcc, int width, int height, uint32_t n, uint8_t* out) {
    if (fourcc == kFourCcRgb24) {
        const size_t rowBytes = static_cast<size_t>(width) * 3;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = out + static_cast<size_t>(height - 1 - y) * rowBytes;  // bottom-up
            for (int x = 0; x < width; ++x) {
                const Rgb c = PatternAt(x, y, width, height, n);
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
            }
        }
        return;
    }
    if (fourcc != kFourCcI420) return;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    uint8_t* yPlane = out;
    uint8_t* uPlane = out + static_cast<size_t>(width) * height;
    uint8_t* vPlane = uPlane + static_cast<size_t>(cw) * ch;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = PatternAt(x, y, width, height, n);
            // The weights add up to 256, so grey keeps its value: the cell levels 235 and 16
            // arrive in the Y plane unchanged.
            yPlane[static_cast<size_t>(y) * width + x] = Clamp((77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8);
            // Chroma is taken from the top left pixel of each 2x2 block, not averaged. With an odd
            // width the last column is even, so it still fills the last chroma sample.
            if ((x & 1) == 0 && (y & 1) == 0) {
                const size_t i = static_cast<size_t>(y / 2) * cw + x / 2;
                uPlane[i] = Clamp(128 + ((-43 * c.r - 85 * c.g + 128 * c.b) >> 8));
                vPlane[i] = Clamp(128 + ((128 * c.r - 107 * c.g - 21 * c.b) >> 8));
            }
        }
    }
}

int64_t ReadVirtualFrameCounter(const uint8_t* topRow, int width, int height, int bytesPerPixel,
                                long stride) {
    const int cellWidth = width / VirtualCamera::kCounterBits;
    // Narrower cells could leave the sampled middle without a pixel and make count 0 in the
    // division below.
    if (cellWidth < 4 || height < VirtualCamera::kCounterTop + VirtualCamera::kCounterRows) return -1;
    int64_t value = 0;
    for (int bit = 0; bit < VirtualCamera::kCounterBits; ++bit) {
        // The middle half of the cell, away from edges that coding blurs.
        const int x0 = bit * cellWidth + cellWidth / 4, x1 = bit * cellWidth + cellWidth * 3 / 4;
        const int y0 = VirtualCamera::kCounterTop + 4,
                  y1 = VirtualCamera::kCounterTop + VirtualCamera::kCounterRows - 4;
        long sum = 0, count = 0;
        for (int y = y0; y < y1; ++y) {
            // A negative stride also works, for a bottom-up buffer whose topRow points at the last
            // stored row.
            const uint8_t* row = topRow + y * stride;
            for (int x = x0; x < x1; ++x, ++count) {
                const uint8_t* p = row + x * bytesPerPixel;
                sum += bytesPerPixel == 1 ? p[0] : (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
            }
        }
        const long mean = sum / count;
        // The drawn levels are 235 and 16; the gap between 85 and 170 makes a badly damaged cell
        // fail the whole read instead of giving a wrong number.
        if (mean > 170) {
            value = value << 1 | 1;
        } else if (mean < 85) {
            value <<= 1;
        } else {
            return -1;
        }
    }
    return value;
}

// The rate is raised to at least 1 because Run divides by it. A clock passed in is not owned and
// must outlive the camera.
VirtualCamera::VirtualCamera(Clock* clock, int framesPerSecond)
    : clock_(clock ? clock : &SteadyClock::Instance()), framesPerSecond_(std::max(1, framesPerSecond)) {}

VirtualCamera::~VirtualCamera() {
    Stop();
}

bool VirtualCamera::Open(uint32_t fourcc, int width, int height) {
    // Run reads the format fields without a lock, so they may not change while it streams.
    if (running_) return false;
    if (CaptureFrameBytes(fourcc, width, height) == 0) return false;
    if (width < kMinSide || height < kMinSide || width > kMaxSide || height > kMaxSide) return false;
    fourcc_ = fourcc;
    width_ = width;
    height_ = height;
    return true;
}

std::vector<CaptureSize> VirtualCamera::Sizes() const {
    std::vector<CaptureSize> sizes;
    for (auto [w, h] : {std::pair{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}})
        sizes.push_back({w, h, framesPerSecond_});
    return sizes;
}

bool VirtualCamera::Start(FrameSink sink) {
    if (fourcc_ == 0 || running_ || !sink) return false;
    sink_ = std::move(sink);
    running_ = true;
    // Stop leaves the event set; without the reset, a restarted thread could leave its loop at the
    // first wait.
    wake_.Reset();
    return thread_.Start("virtual-camera", ThreadPriority::Normal, [this] { Run(); });
}

void VirtualCamera::Stop() {
    running_ = false;
    // Cuts short a wait on the steady clock. With another clock the thread sits in SleepMs, and
    // the join lasts until that returns.
    wake_.Set();
    if (thread_.Joinable()) thread_.Join();
}

void VirtualCamera::Run() {
    std::vector<uint8_t> frame(CaptureFrameBytes(fourcc_, width_, height_));
    const bool steady = clock_ == &SteadyClock::Instance();
    const uint32_t start = clock_->NowMs();
    for (uint32_t n = 0; running_; ++n) {
        // Frame n is due n / rate seconds after the start.
        const uint32_t due = start + static_cast<uint32_t>(uint64_t{n} * 1000 / framesPerSecond_);
        // The signed difference stays right when the millisecond counter wraps. A late frame gives
        // 0 or less and is drawn at once, so no number is skipped.
        const int32_t wait = static_cast<int32_t>(due - clock_->NowMs());
        if (wait > 0) {
            if (steady) {
                if (wake_.Wait(static_cast<uint32_t>(wait))) break;
            } else {
                clock_->SleepMs(static_cast<uint32_t>(wait));
            }
        }
        if (!running_) break;
        DrawFrame(fourcc_, width_, height_, n, frame.data());
        sink_(frame.data(), frame.size());
    }
}

}  // namespace plat
