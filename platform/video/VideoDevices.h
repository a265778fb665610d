#pragma once
// The video capture devices of this machine: V4L2 device nodes that can capture, and the virtual camera
// when PARLEVO_CAMERA=virtual selects it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sys/Export.h"

namespace plat {

// The name under which the virtual camera is listed.
inline constexpr const char* kVirtualCameraName = "Parlevo Virtual Camera";

// True when PARLEVO_CAMERA is "virtual".
PLATFORM_API bool IsVirtualCameraSelected();

// What VIDIOC_QUERYCAP tells of one device node.
struct VideoNodeCaps {
    std::string card;       // the driver's name for the device (UTF-8, may be empty)
    uint32_t capabilities;  // the node's own capabilities (device_caps where the driver reports them)
};
// Asks one device node for its capabilities; nullopt when it cannot be opened or queried.
using VideoNodeQuery = std::function<std::optional<VideoNodeCaps>(const std::filesystem::path& node)>;

PLATFORM_API std::optional<VideoNodeCaps> QueryV4l2Node(const std::filesystem::path& node);

// One entry per capture-capable node "video<N>" of deviceDir, in the order of N: its card name. Nodes
// that cannot be queried, or that cannot capture, are skipped. The virtual camera comes first when it is
// selected. Nullopt when deviceDir cannot be read.
PLATFORM_API std::optional<std::vector<std::string>> ListVideoCaptureDevices(
    const std::filesystem::path& deviceDir = "/dev", const VideoNodeQuery& query = QueryV4l2Node);

// The same list with each device's node (empty for the virtual camera).
struct VideoCaptureNode {
    std::string name;
    std::filesystem::path node;
};
PLATFORM_API std::optional<std::vector<VideoCaptureNode>> ListVideoCaptureNodes(
    const std::filesystem::path& deviceDir = "/dev", const VideoNodeQuery& query = QueryV4l2Node);

}  // namespace plat
