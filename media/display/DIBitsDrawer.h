#pragma once
// CDIBitsDrawer: owns the pixel buffer behind one video picture (top row first) and puts it on the
// window. What it presents is kept in a window-sized bitmap that the window's paint handler draws.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace display {

class CDIBitsDrawer {
public:
    virtual ~CDIBitsDrawer() = default;
    // Largest picture side a drawer takes.
    static constexpr int kMaxSide = 4096;
    // (Re)builds the buffer for width x height pictures shown in window; the bit count, or 0 when the size
    // is refused (not positive or over kMaxSide): the drawer then has no picture and frames are dropped.
    virtual int Create(wxWindow* window, int width, int height) = 0;
    virtual int GetBitCount() = 0;
    // The buffer's top row; null when there is none.
    virtual uint8_t* Lock() = 0;
    // Releases the buffer and presents it.
    virtual void Unlock() = 0;
    // A context for drawing text over the presented picture.
    // (Both drawers draw it into the presented bitmap.)
    virtual wxDC* GetDC();
    virtual void ReleaseDC(wxDC* dc);
    // Blanks the picture and presents.
    virtual void Clear() = 0;
    virtual int Present() = 0;
    // The window moved or changed size.
    virtual void OnMove() = 0;
    virtual int GetPitch() = 0;
    // Bytes that Lock() gives access to.
    virtual size_t GetBufferBytes() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Origin of the overlay context.
    virtual int GetLeft() = 0;
    virtual int GetTop() = 0;

    // What the window shows (for its paint handler).
    const wxBitmap& Shown() const { return shown_; }

protected:
    static bool SizeTaken(int width, int height) {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
    }
    // Asks the window to paint shown_ again.
    void ShowOnWindow();
    // shown_ at the size, reused while the size stays.
    void SizeShown(int width, int height) {
        if (!shown_.IsOk() || shown_.GetWidth() != width || shown_.GetHeight() != height)
            shown_ = wxBitmap(width, height, 24);
    }
    wxWindow* window_ = nullptr;
    wxBitmap shown_;
    std::unique_ptr<wxMemoryDC> overlay_;
};

}  // namespace display
