// A media player library for tests: every call plays one 32 x 16 file of 32-bit pictures through the
// listener at once (start, one sound block, one picture, pause, stop).
#include <vector>

#include "Vidarro.h"

VIDARRO_API plat::ui::Hwnd CreateMFS(IFileSourceListener* listener) {
    if (!listener) return {};
    listener->OnStart("/media/clip.avi", 32, 16, 32);
    std::vector<uint8_t> block(320, 7);
    listener->OnAudio(block.data());
    std::vector<uint8_t> picture(32 * 16 * 4, 5);
    listener->OnVideo(picture.data());
    listener->OnPause();
    listener->OnStop();
    return plat::ui::Hwnd{0x5EB};
}
