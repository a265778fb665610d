#pragma once
// The board drawn with wxWidgets: a canvas over a device context, pictures as images, JPEG through
// wxImage, and the mapping between the records' font description and wxFont.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/image.h>

#include "BoardCanvas.h"

namespace scribvel {

wxColour FromColorRef(uint32_t colour);
uint32_t ToColorRef(const wxColour& colour);

// The font a record's description asks for: its pixel height (12 when none), weight, italics,
// underline and strike-out, and the installed family that answers its face in its character set.
wxFont FontFromLogFont(const LogFont& font, int codePage);
// The description of a font chosen in the font dialog, keeping charSet.
LogFont LogFontFromFont(const wxFont& font, uint8_t charSet, int codePage);
// The text tool's first font: 12 pixels, normal weight, default character set, the face of the system
// code page ("MS Mincho" for 932, "SimSun" for 936, "MingLiU" for 950, none otherwise).
LogFont DefaultTextFont(int systemCodePage);

class WxPicture final : public BoardPicture {
public:
    explicit WxPicture(wxImage image) : image_(std::move(image)) {}
    int Width() const override { return image_.GetWidth(); }
    int Height() const override { return image_.GetHeight(); }
    const wxImage& Image() const { return image_; }
    // The picture scaled to w x h, kept until another size is asked for.
    const wxBitmap& Scaled(int w, int h) const;

private:
    wxImage image_;
    mutable wxBitmap scaled_;
};

class WxCanvas final : public BoardCanvas {
public:
    explicit WxCanvas(wxDC& dc) : dc_(dc) {}
    void Polyline(const std::vector<Point>& points, uint32_t colour, int width) override;
    void Line(Point a, Point b, uint32_t colour, int width) override;
    void Ellipse(const Rect& r, uint32_t colour, int width, bool filled) override;
    void Rectangle(const Rect& r, uint32_t colour, int width, bool filled) override;
    void Text(const LogFont& font, int codePage, const std::vector<std::string>& lines, Point at,
              uint32_t colour) override;
    void Picture(const BoardPicture& picture, const Rect& r) override;
    void DottedFrame(const Rect& r) override;

private:
    void Pen(uint32_t colour, int width, bool filled);
    wxDC& dc_;
};

class WxPictureCodec final : public PictureCodec {
public:
    std::shared_ptr<BoardPicture> DecodeJpeg(const std::vector<uint8_t>& data) override;
    std::vector<uint8_t> EncodeJpeg(const BoardPicture& picture) override;
};

}  // namespace scribvel
