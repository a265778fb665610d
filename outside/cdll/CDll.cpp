// The USB pan/tilt camera library: camera n is the n-th V4L2 capture device (in /dev/video0, video1, ...
// order) that offers a pan or tilt control. ZX_Control moves it one step; ZX_GetUsbName names it.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#define CDLL_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kMaxNodes = 64;
constexpr int kNameSize = 260;
constexpr int kStepsPerMove = 4;  // one move turns the head by this many control steps

int Ioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

bool HasControl(int fd, uint32_t id, v4l2_queryctrl& q) {
    std::memset(&q, 0, sizeof q);
    q.id = id;
    return Ioctl(fd, VIDIOC_QUERYCTRL, &q) == 0 && !(q.flags & V4L2_CTRL_FLAG_DISABLED);
}

bool IsPanTiltCamera(int fd, v4l2_capability& cap) {
    std::memset(&cap, 0, sizeof cap);
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
    uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) return false;
    v4l2_queryctrl q;
    return HasControl(fd, V4L2_CID_PAN_RELATIVE, q) || HasControl(fd, V4L2_CID_TILT_RELATIVE, q) ||
           HasControl(fd, V4L2_CID_PAN_ABSOLUTE, q) || HasControl(fd, V4L2_CID_TILT_ABSOLUTE, q);
}

// Opens the index-th pan/tilt camera; -1 when there is none.
int OpenCamera(int index, v4l2_capability& cap) {
    if (index < 0) return -1;
    int seen = 0;
    for (int node = 0; node < kMaxNodes; ++node) {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/video%d", node);
        int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (IsPanTiltCamera(fd, cap) && seen++ == index) return fd;
        ::close(fd);
    }
    return -1;
}

// Moves by kStepsPerMove steps of the relative control, else of the absolute one (clamped to its range).
bool Step(int fd, uint32_t relativeId, uint32_t absoluteId, int sign) {
    v4l2_queryctrl q;
    v4l2_control c{};
    if (HasControl(fd, relativeId, q)) {
        int64_t delta = static_cast<int64_t>(q.step > 0 ? q.step : 1) * kStepsPerMove * sign;
        if (delta > q.maximum) delta = q.maximum;
        if (delta < q.minimum) delta = q.minimum;
        c.id = relativeId;
        c.value = static_cast<int32_t>(delta);
        return Ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
    }
    if (!HasControl(fd, absoluteId, q)) return false;
    c.id = absoluteId;
    if (Ioctl(fd, VIDIOC_G_CTRL, &c) != 0) return false;
    int64_t target =
        static_cast<int64_t>(c.value) + static_cast<int64_t>(q.step > 0 ? q.step : 1) * kStepsPerMove * sign;
    if (target > q.maximum) target = q.maximum;
    if (target < q.minimum) target = q.minimum;
    c.value = static_cast<int32_t>(target);
    return Ioctl(fd, VIDIOC_S_CTRL, &c) == 0;
}

}  // namespace

// direction: 0 up, 1 down, 2 left, 3 right. 1 when the camera moved, 0 otherwise.
CDLL_API int ZX_Control(int direction, int device) {
    if (direction < 0 || direction > 3) return 0;
    v4l2_capability cap;
    int fd = OpenCamera(device, cap);
    if (fd < 0) return 0;
    bool ok = direction < 2
                  ? Step(fd, V4L2_CID_TILT_RELATIVE, V4L2_CID_TILT_ABSOLUTE, direction == 0 ? 1 : -1)
                  : Step(fd, V4L2_CID_PAN_RELATIVE, V4L2_CID_PAN_ABSOLUTE, direction == 3 ? 1 : -1);
    ::close(fd);
    return ok ? 1 : 0;
}

// Writes the name of camera index into a 260-byte entry; 0 when there is no such camera.
CDLL_API int ZX_GetUsbName(char* name, int index) {
    if (!name) return 0;
    v4l2_capability cap;
    int fd = OpenCamera(index, cap);
    if (fd < 0) return 0;
    ::close(fd);
    std::snprintf(name, kNameSize, "%.*s", static_cast<int>(sizeof cap.card),
                  reinterpret_cast<const char*>(cap.card));
    return 1;
}
