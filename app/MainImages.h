#pragma once
// The main window's two image lists: 32 x 32 with the program's icon, and 16 x 16 with the pictures the
// meeting list and the user lists show in their rows.
#include <memory>

#include "ui/ImageList.h"

struct MainImages {
    // Places in the 16 x 16 list, as the rows name them.
    enum Small : int { kRelated = 0, kInMeeting = 1, kOnline = 2, kOffline = 3 };

    MainImages();
    // Both lists from the resource folder; a picture that cannot be read leaves an empty place, so that the
    // places of the others stay as the rows name them.
    static std::unique_ptr<MainImages> Load();

    plat::ui::ImageList big;    // 32 x 32, 24-bit colour with mask, 4 growing by 4
    plat::ui::ImageList small;  // 16 x 16, 32-bit colour with mask, 10 growing by 10
};
