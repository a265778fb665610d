#pragma once
// The pictures of a participant's video window, drawn rather than loaded: the 18 button images of
// 16 x 18 pixels (normal and hover of enlarge, shrink, full screen, video and sound on and off, close,
// leave full screen) and the 17 x 18 background of the control strip.
#include <wx/bitmap.h>
#include <wx/imaglist.h>

#include <memory>

namespace videowin {

std::unique_ptr<wxImageList> MakeButtonImages();
wxBitmap MakeStripBitmap();

}  // namespace videowin
