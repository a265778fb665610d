/*
 * Turns a 32-bit buffer into a bitmap of the picture's size and lets the toolkit stretch that into
 * the window-sized shown_. Present goes through picture_ and Stretch; Clear sends the loaded image
 * straight to Stretch, or blanks the buffer and presents it if there is none.
 */
#include "display/StretchDrawer.h"

#include <wx/filename.h>
#include <wx/rawbmp.h>

#include <cstring>

namespace display {

namespace {

// Loaded the first time a drawer of this kind is built, and kept for all of them.
const wxBitmap& Exposition() {
    // The file is looked for once; if it is absent or fails to load, the invalid bitmap is kept
    // and Clear falls back to black.
    static const wxBitmap picture = [] {
        wxBitmap b;
        if (wxFileName::FileExists("Exposition.BMP")) b.LoadFile("Exposition.BMP", wxBITMAP_TYPE_BMP);
        return b;
    }();
    return picture;
}

}  // namespace

int CStretchDrawer::Create(wxWindow* window, int width, int height) {
    Exposition();
    overlay_.reset();
    window_ = window;
    const bool taken = SizeTaken(width, height);
    width_ = taken ? width : 0;
    height_ = taken ? height : 0;
    // A refused size leaves the buffer empty, so Lock returns null and frames are turned away.
    buffer_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    return taken ? GetBitCount() : 0;
}

void CStretchDrawer::Stretch(const wxBitmap& from) {
    if (!window_ || !from.IsOk()) return;
    const wxSize size = window_->GetClientSize();
    // A bitmap needs two positive sides, which a collapsed window does not give.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0) return;
    SizeShown(size.GetWidth(), size.GetHeight());
    wxMemoryDC out(shown_), in(const_cast<wxBitmap&>(from));
    out.StretchBlit(0, 0, size.GetWidth(), size.GetHeight(), &in, 0, 0, from.GetWidth(), from.GetHeight());
    // Both bitmaps must leave their contexts before the paint handler draws shown_ or picture_ is
    // written again.
    out.SelectObject(wxNullBitmap);
    in.SelectObject(wxNullBitmap);
    ShowOnWindow();
}

int CStretchDrawer::Present() {
    if (width_ == 0 || height_ == 0) return 0;
    if (!picture_.IsOk() || picture_.GetWidth() != width_ || picture_.GetHeight() != height_)
        picture_ = wxBitmap(width_, height_, 24);
    {
        wxNativePixelData data(picture_);
        if (!data) return 0;
        wxNativePixelData::Iterator row(data);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* src = buffer_.data() + static_cast<size_t>(y) * width_ * 4;
            wxNativePixelData::Iterator p = row;
            for (int x = 0; x < width_; ++x, ++p, src += 4) {
                p.Blue() = src[0];
                p.Green() = src[1];
                p.Red() = src[2];
            }
            row.OffsetY(data, 1);
        }
    }
    Stretch(picture_);
    return 0;
}

void CStretchDrawer::Clear() {
    if (Exposition().IsOk()) {
        Stretch(Exposition());
        return;
    }
    std::fill(buffer_.begin(), buffer_.end(), 0);
    Present();
}

}  // namespace display
