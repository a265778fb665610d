#pragma once
// The names of the video capture devices, as the configuration lists them.
#include <filesystem>

#include "video/VideoDevices.h"

inline constexpr const char* kDefaultVideoDeviceName = "Video Capture Driver";

// Writes the name of each capture device, in the system code page, into the next 256-byte slot of names
// (at most slots devices; a name that is empty or cannot be converted becomes "Video Capture Driver") and
// the number written into *count. False, with *count untouched, when the devices cannot be listed or an
// argument is missing; true otherwise, also when there is no device. The device folder and the way a
// device is asked can be given for tests.
bool EnumVideoDevices(char (*names)[256], int slots, int* count,
                      const std::filesystem::path& deviceDir = "/dev",
                      const plat::VideoNodeQuery& query = plat::QueryV4l2Node);
