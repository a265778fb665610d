/*
 * Paints the control strip's artwork into memory bitmaps at run time. MakeButtonImages runs
 * through a fixed table, draws each glyph on a key colour and lets the image list turn that colour
 * into transparency. The position of an entry in the table is its image index, so the table's
 * order is a contract with the code that picks images by number.
 */
#include "videowin/VideoWindowArt.h"

#include <wx/dcmemory.h>

namespace videowin {

namespace {

enum class Glyph { Plus, Minus, Expand, Camera, CameraOff, Speaker, SpeakerOff, Cross, Shrink };

// Coordinates are fixed for a 16 x 18 bitmap and do not scale. Hover changes the ink colour alone,
// so both images of a pair have the same shape; the red strokes of the off glyphs stay the same in
// either state.
void DrawGlyph(wxDC& dc, Glyph glyph, bool hover) {
    const wxColour ink = hover ? wxColour(255, 214, 90) : wxColour(232, 236, 242);
    dc.SetPen(wxPen(ink, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (glyph) {
        case Glyph::Plus:
            dc.DrawLine(3, 9, 13, 9);
            dc.DrawLine(8, 4, 8, 14);
            break;
        case Glyph::Minus:
            dc.DrawLine(3, 9, 13, 9);
            break;
        case Glyph::Expand:
            dc.DrawRectangle(3, 4, 10, 10);
            dc.DrawLine(6, 7, 10, 11);
            break;
        case Glyph::Shrink:
            dc.DrawRectangle(5, 6, 6, 6);
            break;
        case Glyph::Camera:
        case Glyph::CameraOff:
            dc.DrawRectangle(2, 6, 8, 7);
            dc.DrawLine(11, 8, 14, 6);
            dc.DrawLine(11, 11, 14, 13);
            if (glyph == Glyph::CameraOff) {
                // The red pen is set after the camera's outline is drawn, so only the slash takes
                // it.
                dc.SetPen(wxPen(wxColour(230, 70, 60), 2));
                dc.DrawLine(2, 15, 14, 3);
            }
            break;
        case Glyph::Speaker:
        case Glyph::SpeakerOff:
            // The cone is a filled shape, so this glyph replaces the transparent brush and the
            // two-pixel pen set above.
            dc.SetBrush(wxBrush(ink));
            dc.SetPen(wxPen(ink, 1));
            {
                const wxPoint cone[] = {{2, 7}, {5, 7}, {9, 4}, {9, 14}, {5, 11}, {2, 11}};
                dc.DrawPolygon(6, cone);
            }
            if (glyph == Glyph::SpeakerOff) {
                dc.SetPen(wxPen(wxColour(230, 70, 60), 2));
                dc.DrawLine(11, 6, 15, 12);
                dc.DrawLine(15, 6, 11, 12);
            } else {
                dc.SetPen(wxPen(ink, 1));
                dc.DrawLine(11, 7, 11, 11);
                dc.DrawLine(13, 5, 13, 13);
            }
            break;
        case Glyph::Cross:
            dc.DrawLine(4, 5, 12, 13);
            dc.DrawLine(12, 5, 4, 13);
            break;
    }
}

}  // namespace

std::unique_ptr<wxImageList> MakeButtonImages() {
    // Index order: the pairs named by the window (normal, hover), see CSmallVideo.
    struct Entry {
        Glyph glyph;
        bool hover;
    };
    // The order inside a pair is not uniform: enlarge, shrink and the two full-screen pairs start
    // with the normal image, while video, sound and close start with the hover one. Moving an
    // entry changes what existing indices show.
    const Entry entries[18] = {
        {Glyph::Plus, false},      {Glyph::Plus, true},         // 0 1 enlarge
        {Glyph::Minus, false},     {Glyph::Minus, true},        // 2 3 shrink
        {Glyph::Expand, false},    {Glyph::Expand, true},       // 4 5 full screen
        {Glyph::Camera, true},     {Glyph::Camera, false},      // 6 7 video on (hover, normal)
        {Glyph::CameraOff, true},  {Glyph::CameraOff, false},   // 8 9 video off
        {Glyph::Speaker, true},    {Glyph::Speaker, false},     // 10 11 sound on
        {Glyph::SpeakerOff, true}, {Glyph::SpeakerOff, false},  // 12 13 sound off
        {Glyph::Cross, true},      {Glyph::Cross, false},       // 14 15 close
        {Glyph::Shrink, false},    {Glyph::Shrink, true},       // 16 17 leave full screen
    };
    auto list = std::make_unique<wxImageList>(16, 18, true, 18);
    const wxBitmap strip = MakeStripBitmap();
    for (const Entry& e : entries) {
        wxBitmap bitmap(16, 18, 24);
        {
            // The inner scope ends the DC, which releases the bitmap; it must not be selected into
            // a DC any more when the list reads it.
            wxMemoryDC dc(bitmap);
            // This yellow is the key colour and must match the mask colour given to Add below. No
            // glyph may use it, or those pixels would turn transparent.
            dc.SetBackground(wxBrush(wxColour(239, 239, 0)));
            dc.Clear();
            DrawGlyph(dc, e.glyph, e.hover);
        }
        list->Add(bitmap, wxColour(239, 239, 0));
    }
    return list;
}

wxBitmap MakeStripBitmap() {
    wxBitmap bitmap(17, 18, 24);
    wxMemoryDC dc(bitmap);
    for (int y = 0; y < 18; ++y) {
        // The gradient darkens by 2 per row: row 0 starts at 70 and row 17 ends at 36, which makes
        // the colour (36, 42, 52).
        const int shade = 70 - y * 2;
        dc.SetPen(wxPen(wxColour(shade, shade + 6, shade + 16)));
        dc.DrawLine(0, y, 17, y);
    }
    // A lighter line over row 0 gives the strip its upper edge.
    dc.SetPen(wxPen(wxColour(110, 120, 140)));
    dc.DrawLine(0, 0, 17, 0);
    // The bitmap is released from the DC before it is handed out, since the DC lives until the
    // function returns.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace videowin
