#pragma once
// The tool tab host's small images, drawn: 20 x 20 pixels on black, the colour that stays transparent.
#include <wx/bitmap.h>

#include <vector>

// Speaker, whiteboard, co-browsing, document sharing, lecture, then camera, screen, file, chat and users.
std::vector<wxBitmap> DrawTabImages();
