#pragma once
// Writes a received screen picture as a 24-bit BMP file: rows bottom-up, each padded to four bytes.
#include <filesystem>

#include "RemoteScreenView.h"

namespace broadcast {

// False when the file could not be written whole.
bool WriteScreenBitmap(const std::filesystem::path& path, const ScreenPicture& picture);

}  // namespace broadcast
