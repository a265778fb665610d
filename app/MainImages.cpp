/*
 * Loads the icon files into the two image lists and puts a transparent picture in place of one
 * that cannot be read.
 */
#include "MainImages.h"

#include <algorithm>
#include <string>

#include "base/AppLogger.h"
#include "sys/Paths.h"

namespace {

void AddOrEmpty(plat::ui::ImageList& list, const char* name) {
    const auto file = plat::ResourceFolder() / "icons" / name;
    if (list.AddFile(file) >= 0) return;
    AppLogger::Instance().Write(("picture missing: " + file.string()).c_str(), 3);
    wxImage empty(list.Size());
    empty.SetAlpha();
    // SetAlpha without data only allocates the channel, so each byte must be set: 16 * 16 = 256 in
    // the small list. With online.png missing, this picture takes place 2 and offline.png stays at
    // 3.
    std::fill_n(empty.GetAlpha(), static_cast<size_t>(list.Size().x) * list.Size().y,
                wxIMAGE_ALPHA_TRANSPARENT);
    list.Add(empty);
}

}  // namespace

MainImages::MainImages() : big(32, 32, 24, 4, 4), small(16, 16, 32, 10, 10) {}

std::unique_ptr<MainImages> MainImages::Load() {
    auto images = std::make_unique<MainImages>();
    AddOrEmpty(images->big, "app.png");
    // In the order of Small.
    for (const char* name : {"check.png", "in-meeting.png", "online.png", "offline.png"})
        AddOrEmpty(images->small, name);
    return images;
}
