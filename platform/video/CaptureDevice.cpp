/*
 * Turns a device index into a camera object. The index counts in a node list read afresh for each
 * call, where an entry with an empty path stands for the virtual camera.
 */
#include "video/CaptureDevice.h"

#include "video/V4l2Camera.h"
#include "video/VideoDevices.h"
#include "video/VirtualCamera.h"

namespace plat {

std::unique_ptr<CaptureDevice> MakeCaptureDevice(int index, Clock* clock) {
    std::optional<std::vector<VideoCaptureNode>> nodes = ListVideoCaptureNodes();
    if (!nodes || index < 0 || static_cast<size_t>(index) >= nodes->size()) return nullptr;
    const VideoCaptureNode& chosen = (*nodes)[static_cast<size_t>(index)];
    if (chosen.node.empty()) return std::make_unique<VirtualCamera>(clock);
    return std::make_unique<V4l2Camera>(chosen.node);
}

}  // namespace plat
