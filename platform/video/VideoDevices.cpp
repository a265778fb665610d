/*
 * Finds the cameras of the machine by scanning a directory for video nodes and asking each one
 * what it can do. ListVideoCaptureNodes does the work and ListVideoCaptureDevices keeps just the
 * names, so a position means the same device in both lists. The query is a parameter, which lets a
 * caller replace the real ioctl along with the directory.
 */
#include "video/VideoDevices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace plat {

bool IsVirtualCameraSelected() {
    const char* v = std::getenv("PARLEVO_CAMERA");
    return v && std::strcmp(v, "virtual") == 0;
}

std::optional<VideoNodeCaps> QueryV4l2Node(const std::filesystem::path& node) {
    int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    v4l2_capability cap{};
    int r;
    do {
        r = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    } while (r < 0 && errno == EINTR);
    ::close(fd);
    if (r < 0) return std::nullopt;
    VideoNodeCaps caps;
    // The card field is a fixed array that the driver need not terminate.
    const char* card = reinterpret_cast<const char*>(cap.card);
    caps.card.assign(card, strnlen(card, sizeof cap.card));
    // The capabilities field covers the whole physical device, so another node of the same camera
    // could look able to capture; device_caps describes this node alone.
    caps.capabilities = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return caps;
}

std::optional<std::vector<std::string>> ListVideoCaptureDevices(const std::filesystem::path& deviceDir,
                                                                const VideoNodeQuery& query) {
    std::optional<std::vector<VideoCaptureNode>> nodes = ListVideoCaptureNodes(deviceDir, query);
    // Nullopt means the directory could not be read; an empty list means it holds no camera.
    if (!nodes) return std::nullopt;
    std::vector<std::string> names;
    for (VideoCaptureNode& n : *nodes) names.push_back(std::move(n.name));
    return names;
}

std::optional<std::vector<VideoCaptureNode>> ListVideoCaptureNodes(const std::filesystem::path& deviceDir,
                                                                   const VideoNodeQuery& query) {
    std::error_code ec;
    std::filesystem::directory_iterator it(deviceDir, ec);
    if (ec) return std::nullopt;
    // Nodes "video<N>" with N a plain decimal number, taken in the order of N.
    std::vector<std::pair<unsigned long, std::filesystem::path>> nodes;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::string name = it->path().filename().string();
        // Allows one to nine digits after "video", so the largest number, 999999999, fits an
        // unsigned long and std::stoul cannot throw.
        if (name.size() <= 5 || name.size() > 14 || name.compare(0, 5, "video") != 0) continue;
        if (!std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        nodes.emplace_back(std::stoul(name.substr(5)), it->path());
    }
    // Sorts by number, so video2 comes before video10, which a sort by name would reverse.
    std::sort(nodes.begin(), nodes.end());

    std::vector<VideoCaptureNode> names;
    // The empty path marks this entry as the virtual camera for MakeCaptureDevice.
    if (IsVirtualCameraSelected()) names.push_back({kVirtualCameraName, {}});
    for (const auto& [number, path] : nodes) {
        // An empty query function yields no capabilities, so every real node is skipped.
        std::optional<VideoNodeCaps> caps = query ? query(path) : std::nullopt;
        if (!caps) continue;
        if (!(caps->capabilities & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE))) continue;
        names.push_back({caps->card, path});
    }
    return names;
}

}  // namespace plat
