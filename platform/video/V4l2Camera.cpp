/*
 * Streams pictures from one V4L2 node through libv4l2. The constructor opens the node and collects
 * its sizes, Open fixes the format, and Start launches a thread that polls, reads and passes whole
 * frames to the sink until Stop joins it. Open has to succeed before Start, which refuses while
 * fourcc_ is 0. The thread reads the format fields without a lock, so Open refuses while running_
 * is set.
 */
#include "video/V4l2Camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// A signal can interrupt the call before it is done, so EINTR is retried; other errors go back to
// the caller with errno set.
int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

constexpr std::pair<int, int> kCommonSizes[] = {{160, 120},  {176, 144},   {320, 240},  {352, 288},
                                                {640, 480},  {704, 576},   {768, 576},  {800, 600},
                                                {1280, 720}, {1280, 1024}, {1920, 1080}};

}  // namespace

std::vector<CaptureSize> SizesFromFrameSizes(const std::vector<v4l2_frmsizeenum>& frameSizes) {
    std::vector<CaptureSize> sizes;
    for (const v4l2_frmsizeenum& f : frameSizes) {
        if (f.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({static_cast<int>(f.discrete.width), static_cast<int>(f.discrete.height), 0});
            continue;
        }
        const v4l2_frmsize_stepwise& s = f.stepwise;
        // A step of 0 would divide by zero in the modulo below, so it counts as 1.
        const uint32_t stepW = std::max<uint32_t>(1, s.step_width),
                       stepH = std::max<uint32_t>(1, s.step_height);
        for (auto [w, h] : kCommonSizes) {
            const auto uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
            if (uw < s.min_width || uw > s.max_width || uh < s.min_height || uh > s.max_height) continue;
            // Sizes count in steps from the minimum, not from 0: with a minimum width of 160 and a
            // step of 32, 320 fits (160 % 32 is 0) but 176 does not (16 % 32 is 16).
            if ((uw - s.min_width) % stepW != 0 || (uh - s.min_height) % stepH != 0) continue;
            sizes.push_back({w, h, 0});
        }
    }
    // std::unique drops only neighbouring duplicates, so equal sizes, such as 640x480 offered in
    // two pixel formats, must be sorted together first.
    std::sort(sizes.begin(), sizes.end(), [](const CaptureSize& a, const CaptureSize& b) {
        return std::pair(a.width, a.height) < std::pair(b.width, b.height);
    });
    sizes.erase(std::unique(sizes.begin(), sizes.end(),
                            [](const CaptureSize& a, const CaptureSize& b) {
                                return a.width == b.width && a.height == b.height;
                            }),
                sizes.end());
    return sizes;
}

V4l2Camera::V4l2Camera(std::filesystem::path node) : node_(std::move(node)) {
    // When this fails fd_ stays negative: Sizes is then empty and Open returns false, so the
    // caller learns of it there.
    fd_ = v4l2_open(node_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    // Every size of every format the device (or libv4l2's conversion) offers; each one can be had as BGR24.
    std::vector<v4l2_frmsizeenum> frameSizes;
    for (uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd_, VIDIOC_ENUM_FMT, &desc) < 0) break;
        // The driver ends the list by failing the call; the bound of 256 ends it for a driver that
        // never does.
        for (uint32_t j = 0; j < 256; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            frameSizes.push_back(size);
            // A stepwise or continuous answer describes the whole range in its one entry, so there
            // is no next index to ask for.
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
        }
    }
    sizes_ = SizesFromFrameSizes(frameSizes);
}

V4l2Camera::~V4l2Camera() {
    // The streaming thread still uses fd_, so it must be joined before the descriptor is closed.
    Stop();
    if (fd_ >= 0) v4l2_close(fd_);
}

bool V4l2Camera::Open(uint32_t fourcc, int width, int height) {
    if (fd_ < 0 || running_ || CaptureFrameBytes(fourcc, width, height) == 0) return false;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<uint32_t>(width);
    fmt.fmt.pix.height = static_cast<uint32_t>(height);
    // The engine's RGB24 stores B first, which is the byte order V4L2 calls BGR24; asking for
    // V4L2's RGB24 would swap red and blue.
    fmt.fmt.pix.pixelformat = fourcc == kFourCcRgb24 ? V4L2_PIX_FMT_BGR24 : V4L2_PIX_FMT_YUV420;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    if (Ioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) return false;
    // The driver may round the size; a frame of another size than asked for is of no use to the coder.
    if (fmt.fmt.pix.width != static_cast<uint32_t>(width) ||
        fmt.fmt.pix.height != static_cast<uint32_t>(height))
        return false;
    fourcc_ = fourcc;
    width_ = width;
    height_ = height;
    return true;
}

std::vector<CaptureSize> V4l2Camera::Sizes() const {
    return sizes_;
}

bool V4l2Camera::Start(FrameSink sink) {
    if (fourcc_ == 0 || running_ || !sink) return false;
    sink_ = std::move(sink);
    // Set before the thread starts, because Run leaves its loop as soon as it finds running_
    // false.
    running_ = true;
    return thread_.Start("v4l2-camera", ThreadPriority::Normal, [this] { Run(); });
}

void V4l2Camera::Stop() {
    // Run sees the cleared flag after its current poll, at most about 100 ms, or after the sink
    // returns. The sink must not call Stop, as the thread would then join itself.
    running_ = false;
    if (thread_.Joinable()) thread_.Join();
}

void V4l2Camera::Run() {
    const size_t bytes = CaptureFrameBytes(fourcc_, width_, height_);
    std::vector<uint8_t> in(bytes), out(bytes);
    const size_t rowBytes = static_cast<size_t>(width_) * 3;
    while (running_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = v4l2_read(fd_, in.data(), in.size());
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) break;
        // Only whole frames go on: 640x480 in RGB24 must give 921600 bytes, and a read of any
        // other length is dropped.
        if (static_cast<size_t>(n) != bytes) continue;
        if (fourcc_ == kFourCcRgb24) {
            // Turns the rows bottom-up: with 480 rows, row 0 is copied to row 479. I420 frames
            // stay top-down and skip this copy. Both buffers are reused for the next frame, so a
            // sink that keeps a picture has to copy it.
            for (int y = 0; y < height_; ++y)
                std::memcpy(out.data() + (height_ - 1 - y) * rowBytes, in.data() + y * rowBytes, rowBytes);
            sink_(out.data(), bytes);
        } else {
            sink_(in.data(), bytes);
        }
    }
}

std::unique_ptr<CaptureDevice> MakeCaptureDevice(int index, Clock* clock);

}  // namespace plat
