/*
 * Looks up the player's entry point at the first call, remembers even a failed search, and calls
 * it when found.
 */
#include "MediaPlayerLibrary.h"

#include "ToolLibrary.h"

plat::ui::Hwnd MediaPlayerLibrary::Play(IFileSourceListener* listener) {
    if (!create_) {
        ToolLibrary library(folder_, "vidarro");
        decltype(&CreateMFS) create = nullptr;
        if (library.IsOpen()) library.Find(kCreateMFSName, create);
        create_ = create;
    }
    return *create_ ? (*create_)(listener) : plat::ui::Hwnd{};
}
