/*
 * Draws whiteboard shapes, text and pictures onto a wxDC, and converts the records' colours, fonts
 * and JPEG data to and from wxWidgets types. Each drawing call sets the pen, brush or font it
 * needs on the shared device context first, so it does not rely on what an earlier call left
 * there. Pictures come out of the codec as WxPicture, and both the canvas and the encoder cast
 * back to that type, ignoring any other implementation.
 */
#include "WxCanvas.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/CodePageInfo.h"
#include "ui/CodePageFont.h"

namespace scribvel {

namespace {

// A value without a case, such as the 1 that DefaultTextFont sets, gives Default, so the family
// lookup then has no particular script to go by.
plat::ui::FontCharset CharsetOf(uint8_t charSet) {
    switch (charSet) {
        case 128:
            return plat::ui::FontCharset::ShiftJis;
        case 129:
            return plat::ui::FontCharset::Hangul;
        case 134:
            return plat::ui::FontCharset::GB2312;
        case 136:
            return plat::ui::FontCharset::ChineseBig5;
        default:
            return plat::ui::FontCharset::Default;
    }
}

// Width and height are capped at 1048576 while still 64-bit, so narrowing them to int cannot
// overflow.
wxRect ToWx(const Rect& r) {
    return wxRect(r.left, r.top, static_cast<int>(std::min<int64_t>(r.Width(), 1 << 20)),
                  static_cast<int>(std::min<int64_t>(r.Height(), 1 << 20)));
}

}  // namespace

// Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is ignored.
wxColour FromColorRef(uint32_t c) {
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

uint32_t ToColorRef(const wxColour& c) {
    return uint32_t{c.Red()} | uint32_t{c.Green()} << 8 | uint32_t{c.Blue()} << 16;
}

wxFont FontFromLogFont(const LogFont& f, int codePage) {
    // The sign of the height is dropped, so -16 and 16 both give 16 pixels.
    const int pixels = f.height == 0 ? 12 : std::min(std::abs(f.height), kMaxFontHeight);
    const std::string face = ToUtf8(f.Face(), codePage);
    std::string family = plat::ui::FindFontFamily(face, CharsetOf(f.charSet));
    // When the face is not found, a second lookup goes by character set, so the text can still get
    // a family suited to its script.
    if (family.empty()) family = plat::ui::FindFontFamily("", CharsetOf(f.charSet));
    wxFontInfo info(wxSize(0, pixels));
    // Zero or negative weight means normal; others are clamped, so 50 becomes 100.
    info.Weight(f.weight > 0 ? std::clamp(f.weight, 100, 900) : wxFONTWEIGHT_NORMAL)
        .Italic(f.italic != 0)
        .Underlined(f.underline != 0)
        .Strikethrough(f.strikeOut != 0);
    if (!family.empty()) info.FaceName(wxString::FromUTF8(family));
    wxFont font(info);
    return font.IsOk() ? font : wxFont(wxFontInfo(wxSize(0, pixels)));
}

LogFont LogFontFromFont(const wxFont& font, uint8_t charSet, int codePage) {
    LogFont f;
    // At least 1 pixel, because FontFromLogFont would read a height of 0 as 12.
    f.height = -std::clamp(font.GetPixelSize().GetHeight(), 1, kMaxFontHeight);
    f.weight = font.GetNumericWeight();
    f.italic = font.GetStyle() == wxFONTSTYLE_ITALIC;
    f.underline = font.GetUnderlined();
    f.strikeOut = font.GetStrikethrough();
    f.charSet = charSet;
    f.pitchAndFamily = 32;
    f.SetFace(FromUtf8(font.GetFaceName().utf8_string(), codePage));
    return f;
}

LogFont DefaultTextFont(int systemCodePage) {
    LogFont f;
    f.height = 12;
    f.weight = 400;
    f.charSet = 1;
    f.pitchAndFamily = 32;
    f.SetFace(systemCodePage == 932   ? "MS Mincho"
              : systemCodePage == 936 ? "SimSun"
              : systemCodePage == 950 ? "MingLiU"
                                      : "");
    return f;
}

const wxBitmap& WxPicture::Scaled(int w, int h) const {
    // Scaling starts from image_ each time, so repeated resizing does not add up losses. The
    // returned reference shows the new bitmap once another size is requested.
    if (!scaled_.IsOk() || scaled_.GetWidth() != w || scaled_.GetHeight() != h)
        scaled_ =
            wxBitmap(w == Width() && h == Height() ? image_ : image_.Scale(w, h, wxIMAGE_QUALITY_NORMAL));
    return scaled_;
}

void WxCanvas::Pen(uint32_t colour, int width, bool filled) {
    // A filled shape gets a 1-pixel outline in its own colour, and width is ignored.
    dc_.SetPen(wxPen(FromColorRef(colour), filled ? 1 : width));
    dc_.SetBrush(filled ? wxBrush(FromColorRef(colour)) : *wxTRANSPARENT_BRUSH);
}

void WxCanvas::Polyline(const std::vector<Point>& points, uint32_t colour, int width) {
    Pen(colour, width, false);
    std::vector<wxPoint> pts;
    for (Point p : points) pts.emplace_back(p.x, p.y);
    dc_.DrawLines(static_cast<int>(pts.size()), pts.data());
}

void WxCanvas::Line(Point a, Point b, uint32_t colour, int width) {
    Pen(colour, width, false);
    dc_.DrawLine(a.x, a.y, b.x, b.y);
}

void WxCanvas::Ellipse(const Rect& r, uint32_t colour, int width, bool filled) {
    Pen(colour, width, filled);
    dc_.DrawEllipse(ToWx(r));
}

void WxCanvas::Rectangle(const Rect& r, uint32_t colour, int width, bool filled) {
    Pen(colour, width, filled);
    dc_.DrawRectangle(ToWx(r));
}

void WxCanvas::Text(const LogFont& font, int codePage, const std::vector<std::string>& lines, Point at,
                    uint32_t colour) {
    dc_.SetFont(FontFromLogFont(font, codePage));
    dc_.SetTextForeground(FromColorRef(colour));
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Measured after SetFont, since the line step depends on the selected font. With a height of
    // 15 and at.y 100, the third line is drawn at 130.
    const int h = dc_.GetCharHeight();
    for (size_t k = 0; k < lines.size(); ++k)
        dc_.DrawText(wxString::FromUTF8(lines[k]), at.x, at.y + static_cast<int>(k) * h);
}

void WxCanvas::Picture(const BoardPicture& picture, const Rect& r) {
    const auto* p = dynamic_cast<const WxPicture*>(&picture);
    // Checked before the casts and the scaling: wxImage needs positive sizes, and the upper limit
    // bounds the bitmap's memory.
    if (!p || r.Width() < 1 || r.Height() < 1 || r.Width() > kBoardSize || r.Height() > kBoardSize) return;
    dc_.DrawBitmap(p->Scaled(static_cast<int>(r.Width()), static_cast<int>(r.Height())), r.left, r.top);
}

void WxCanvas::DottedFrame(const Rect& r) {
    dc_.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
    dc_.DrawRectangle(ToWx(r));
}

std::shared_ptr<BoardPicture> WxPictureCodec::DecodeJpeg(const std::vector<uint8_t>& data) {
    wxMemoryInputStream in(data.data(), data.size());
    // Silences wxWidgets' log messages until return, so bad data is reported only by the null
    // result.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_JPEG) || !image.IsOk()) return nullptr;
    return std::make_shared<WxPicture>(std::move(image));
}

std::vector<uint8_t> WxPictureCodec::EncodeJpeg(const BoardPicture& picture) {
    const auto* p = dynamic_cast<const WxPicture*>(&picture);
    if (!p || !p->Image().IsOk()) return {};
    wxMemoryOutputStream out;
    // wxImage shares its pixels by reference count and ClearAlpha detaches this copy first, so the
    // caller's picture keeps its transparency.
    wxImage image = p->Image();
    if (image.HasAlpha()) image.ClearAlpha();
    if (!image.SaveFile(out, wxBITMAP_TYPE_JPEG)) return {};
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace scribvel
