#pragma once
// A list of same-sized pictures for window icons, list rows and headers, over the toolkit's wxImageList:
// 24-bit pictures whose transparent part is a mask, or 32-bit pictures that keep their alpha; room for a
// first number of pictures that grows by a fixed step.
#include <wx/imaglist.h>

#include <filesystem>

#include "sys/Export.h"

namespace plat::ui {

class PLATFORM_API ImageList {
public:
    // depth: 24 (transparency as a mask) or 32 (alpha kept); initial and grow: pictures of room at first
    // and added whenever the room is used up (at least 1 each).
    ImageList(int width, int height, int depth, int initial, int grow);
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    // Adds a picture scaled to the list's size; its index, or -1 for a picture that is not usable.
    int Add(const wxImage& picture);
    // Adds the picture of a file (PNG, BMP, ...); -1 when it cannot be read.
    int AddFile(const std::filesystem::path& file);

    int Count() const { return list_.GetImageCount(); }
    int Capacity() const { return capacity_; }
    int Depth() const { return depth_; }
    wxSize Size() const { return wxSize(width_, height_); }
    // The picture at index as the list keeps it; an invalid bitmap outside the list.
    wxBitmap Bitmap(int index) const;
    // The toolkit's list, for the controls that take one; this object keeps owning it.
    wxImageList* Wx() { return &list_; }

private:
    int width_, height_, depth_, grow_, capacity_;
    wxImageList list_;
};

}  // namespace plat::ui
