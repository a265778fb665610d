/*
 * Shows video pictures in a window through one of two drawers chosen at construction. Size
 * messages rebuild the drawer's buffer; frame messages lock it, copy or convert the picture into
 * it, unlock it, which presents, and then draw the name on top. Painting just draws the drawer's
 * finished bitmap, so it can happen at any moment between frames. A size has to arrive before
 * frames can be drawn, since a picture of another size than the drawer's is not copied.
 */
#include "display/DrawDisp.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include <cstring>

#include "display/GDIDrawer.h"
#include "display/StretchDrawer.h"
#include "sys/CodePage.h"
#include "ui/CodePageFont.h"
#include "video/PixelConverters.h"

namespace display {

CDrawDisp::CDrawDisp(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool stretch,
                     int screenBits)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the background being
    // erased before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (stretch) {
        drawer_ = std::make_unique<CStretchDrawer>();
    } else {
        drawer_ = std::make_unique<CGDIDrawer>(screenBits);
    }
    Bind(wxEVT_PAINT, &CDrawDisp::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // The scaling drawer takes its output size here; Skip lets wxWidgets do its own size
        // handling too.
        if (drawer_) drawer_->OnMove();
        e.Skip();
    });
    target_ = plat::ui::CreateTarget();
    plat::ui::SetHandler(target_, video::WM_VIDEOSIZE, [this](plat::ui::WPARAM, plat::ui::LPARAM l) {
        // Width is in the low 16 bits and height in the next 16: 0x01200160 is 352 x 288.
        SetVideoSize(static_cast<int>(l & 0xFFFF), static_cast<int>((l >> 16) & 0xFFFF));
        return 1;
    });
    plat::ui::SetHandler(target_, video::WM_VIDEOFRAME, [this](plat::ui::WPARAM w, plat::ui::LPARAM l) {
        OnFrame(reinterpret_cast<const video::VideoPicture*>(l), static_cast<uint32_t>(w));
        return 1;
    });
}

CDrawDisp::~CDrawDisp() {
    // The handlers capture this and use drawer_, so the target goes first, while the members still
    // exist.
    plat::ui::DestroyTarget(target_);
}

int CDrawDisp::SetVideoSize(int width, int height) {
    const int bits = drawer_->Create(this, width, height);
    drawer_->Clear();
    return bits;
}

void CDrawDisp::Clear() {
    drawer_->Clear();
}

int CDrawDisp::OnFrame(const video::VideoPicture* picture, uint32_t format) {
    if (!drawer_) return 0;
    uint8_t* buffer = drawer_->Lock();
    if (!buffer) return -1;
    const int bits = drawer_->GetBitCount();
    // The + 1 makes 15-bit pixels two bytes (16 / 8), while 16, 24 and 32 still give 2, 3 and 4.
    const int bytesPerPixel = (bits + 1) / 8;
    const int width = drawer_->GetWidth(), height = drawer_->GetHeight(), pitch = drawer_->GetPitch();
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    const uint32_t displayFormat = video::DisplayFormatOfBitCount(bits);
    const uint32_t kind = format & video::kFrameKindMask;
    const bool bottomUp = (format & video::kFrameBottomUp) != 0;
    // A picture is drawn only when it has the drawer's size, the drawer's buffer holds all the bytes that
    // will be written and the picture all the bytes that will be read.
    const bool fits = width > 0 && height > 0 && static_cast<size_t>(pitch) >= rowBytes &&
                      static_cast<size_t>(pitch) * height <= drawer_->GetBufferBytes();
    const bool sized =
        fits && picture && picture->pixels && picture->width == width && picture->height == height;
    auto holds = [&](size_t bytes) { return sized && picture->bytes >= bytes; };
    if (kind == video::kFrameDisplay || (displayFormat != 0 && kind == displayFormat)) {
        if (displayFormat != 0 && holds(rowBytes * height)) {
            // Source rows are packed and buffer rows lie pitch bytes apart, hence the copy row by
            // row; bottom-up, row 0 of 288 lands in row 287.
            for (int y = 0; y < height; ++y) {
                const int to = bottomUp ? height - 1 - y : y;
                std::memcpy(buffer + static_cast<size_t>(to) * pitch, picture->pixels + rowBytes * y,
                            rowBytes);
            }
        }
    } else if (bottomUp && kind == video::kFrameRgb24 && holds(static_cast<size_t>(width) * 3 * height)) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = picture->pixels + static_cast<size_t>(width) * 3 * y;
            uint8_t* dst = buffer + static_cast<size_t>(height - 1 - y) * pitch;
            if (bits == 32) video::Rgb24RowToRgb32(src, dst, width);
            if (bits == 16) video::Rgb24RowToRgb565(src, dst, width);
            if (bits == 15) video::Rgb24RowToRgb555(src, dst, width);
        }
    } else if (bottomUp && kind == video::kFrameI420 &&
               holds(plat::CaptureFrameBytes(plat::kFourCcI420, width, height))) {
        video::I420ToRgb(picture->pixels, width, height, buffer, pitch, bits);
    }
    // Reached also when nothing was copied, so a mismatched frame shows the buffer's earlier
    // content again and still returns 0.
    drawer_->Unlock();
    // Must follow Unlock, which redraws the bitmap that the name is drawn into.
    DrawOverlay();
    return 0;
}

void CDrawDisp::SetName(const std::string& text, int codePage) {
    const std::optional<std::string> utf8 = plat::CodePageToUtf8(codePage, text);
    name_ = wxString::FromUTF8(utf8 ? *utf8 : text);
    wxFont font;
    if (!plat::ui::CreateCodePageFont(&font, codePage)) font = *wxNORMAL_FONT;
    // One and a half times the code page's font (its width follows its height).
    font.SetPointSize(font.GetPointSize() * 3 / 2);
    nameFont_ = font;
}

void CDrawDisp::DrawOverlay() {
    if (!overlayOn_ || name_.empty()) return;
    wxDC* dc = drawer_->GetDC();
    if (!dc) return;
    const int left = drawer_->GetLeft(), top = drawer_->GetTop();
    dc->SetFont(nameFont_.IsOk() ? nameFont_ : *wxNORMAL_FONT);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc->SetTextForeground(*wxBLACK);
    // Black copies one pixel up-left and down-right of the white text keep it readable on light
    // pictures.
    dc->DrawText(name_, left + 9, top + 9);
    dc->DrawText(name_, left + 11, top + 11);
    dc->SetTextForeground(*wxWHITE);
    dc->DrawText(name_, left + 10, top + 10);
    // Destroying the context frees the bitmap for OnPaint and asks for another repaint.
    drawer_->ReleaseDC(dc);
}

void CDrawDisp::Present() {
    drawer_->Present();
    DrawOverlay();
}

void CDrawDisp::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (drawer_ && drawer_->Shown().IsOk()) dc.DrawBitmap(drawer_->Shown(), 0, 0);
}

}  // namespace display
