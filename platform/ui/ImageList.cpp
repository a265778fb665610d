#include "ui/ImageList.h"

#include <wx/log.h>

#include <algorithm>

namespace plat::ui {

ImageList::ImageList(int width, int height, int depth, int initial, int grow)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      depth_(depth == 32 ? 32 : 24),
      grow_(std::max(grow, 1)),
      capacity_(std::max(initial, 1)),
      list_(width_, height_, true, capacity_) {}

int ImageList::Add(const wxImage& picture) {
    if (!picture.IsOk()) return -1;
    wxImage fitted = picture;
    if (fitted.GetWidth() != width_ || fitted.GetHeight() != height_)
        fitted.Rescale(width_, height_, wxIMAGE_QUALITY_HIGH);
    if (depth_ == 24) {
        // Colour without alpha: the transparent pixels become the mask.
        if (fitted.HasAlpha()) fitted.ConvertAlphaToMask();
    } else if (!fitted.HasAlpha()) {
        if (fitted.HasMask()) {
            fitted.InitAlpha();  // the mask colour becomes transparent alpha
        } else {
            fitted.SetAlpha();
            std::fill_n(fitted.GetAlpha(), static_cast<size_t>(width_) * height_, wxIMAGE_ALPHA_OPAQUE);
        }
    }
    const int at = list_.Add(wxBitmap(fitted, depth_));
    if (at < 0) return -1;
    while (Count() > capacity_) capacity_ += grow_;
    return at;
}

int ImageList::AddFile(const std::filesystem::path& file) {
    // A file that cannot be read is answered with -1 here, not with the toolkit's error box.
    wxLogNull quiet;
    wxImage picture;
    if (!wxFileExists(file.string()) || !picture.LoadFile(file.string())) return -1;
    return Add(picture);
}

wxBitmap ImageList::Bitmap(int index) const {
    if (index < 0 || index >= Count()) return wxBitmap();
    return list_.GetBitmap(index);
}

}  // namespace plat::ui
