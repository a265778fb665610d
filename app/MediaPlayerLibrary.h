#pragma once
// The media-file player library, opened from the program's folder the first time a media file is to be
// played. Without the library or its entry point, playing a file does nothing.
#include <filesystem>
#include <optional>

#include "Vidarro.h"

class MediaPlayerLibrary {
public:
    explicit MediaPlayerLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // Opens a new player window for listener; its window, or null when the player is missing (or the
    // window does not exist yet). The library is looked for at the first call only.
    plat::ui::Hwnd Play(IFileSourceListener* listener);

private:
    std::filesystem::path folder_;
    std::optional<decltype(&CreateMFS)> create_;  // set at the first call; null inside when missing
};
