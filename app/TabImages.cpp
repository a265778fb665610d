/*
 * Paints ten small bitmaps with drawing calls, so no image files are needed. DrawTabImages passes
 * Draw one lambda per image; Draw prepares a cleared bitmap with a thin ink pen, runs the lambda
 * on it and returns the result. The lambdas choose their own fill through Fill and change the pen
 * where they need another colour. Each image gets a fresh device context, so no pen or brush
 * carries over to the next one. The order of the push_back calls is the order of the returned
 * vector, which callers index by position.
 */
#include "TabImages.h"

#include <wx/dcmemory.h>

#include <functional>

namespace {

constexpr int kSize = 20;
// Dark but not black: a black outline would count as background and turn transparent with it.
const wxColour kInk(50, 50, 60);

wxBitmap Draw(const std::function<void(wxDC&)>& paint) {
    wxBitmap bitmap(kSize, kSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(kInk, 1));
    paint(dc);
    // Releases the bitmap before it is returned, because dc is still alive at that point and a
    // bitmap should not be used elsewhere while a memory DC holds it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void Fill(wxDC& dc, const wxColour& c) {
    dc.SetBrush(wxBrush(c));
}

}  // namespace

std::vector<wxBitmap> DrawTabImages() {
    std::vector<wxBitmap> images;
    // Speaker: a head and shoulders with a sound wave.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(235, 180, 120));
        dc.DrawCircle(8, 6, 4);
        Fill(dc, wxColour(60, 110, 200));
        // Angles run counter-clockwise from three o'clock, so 0 to 180 is the upper half. The box
        // reaches down to y 23, outside the bitmap, but the half drawn ends at its middle, y 11 +
        // 6 = 17.
        dc.DrawEllipticArc(1, 11, 14, 12, 0, 180);
        dc.SetPen(wxPen(wxColour(200, 60, 60), 2));
        dc.DrawLine(15, 3, 17, 6);
        dc.DrawLine(17, 8, 17, 11);
    }));
    // Whiteboard: a white board on a stand with a red stroke.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, *wxWHITE);
        dc.DrawRectangle(2, 3, 16, 11);
        dc.DrawLine(10, 14, 10, 18);
        dc.DrawLine(6, 18, 15, 18);
        dc.SetPen(wxPen(wxColour(210, 40, 40), 2));
        dc.DrawLine(5, 11, 9, 6);
        dc.DrawLine(9, 6, 12, 9);
        dc.DrawLine(12, 9, 15, 5);
    }));
    // Co-browsing: a globe.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(70, 150, 220));
        dc.DrawCircle(10, 10, 8);
        dc.SetPen(wxPen(wxColour(230, 240, 255), 1));
        dc.DrawLine(2, 10, 18, 10);
        dc.DrawLine(10, 2, 10, 18);
        // Without the transparent brush the ellipse would be filled with blue and hide the middle
        // of the two lines just drawn.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawEllipse(6, 2, 8, 16);
    }));
    // Document sharing: a page with a folded corner and lines of text.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(250, 250, 240));
        const wxPoint page[] = {{4, 1}, {12, 1}, {16, 5}, {16, 18}, {4, 18}};
        dc.DrawPolygon(5, page);
        dc.DrawLine(12, 1, 12, 5);
        dc.DrawLine(12, 5, 16, 5);
        dc.SetPen(wxPen(wxColour(60, 90, 200), 1));
        // Gives three text lines, at y 8, 11 and 14; the next step, 17, is past the limit.
        for (int y = 8; y <= 15; y += 3) dc.DrawLine(6, y, 14, y);
    }));
    // Lecture: a screen with a play triangle.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(90, 60, 150));
        dc.DrawRectangle(1, 3, 18, 12);
        dc.DrawLine(10, 15, 10, 18);
        Fill(dc, wxColour(250, 210, 60));
        // Set only after the screen and its stand are drawn, since those need the ink outline and
        // the triangle has none.
        dc.SetPen(*wxTRANSPARENT_PEN);
        const wxPoint play[] = {{8, 6}, {13, 9}, {8, 12}};
        dc.DrawPolygon(3, play);
    }));
    // Camera.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(120, 120, 130));
        dc.DrawRoundedRectangle(1, 6, 13, 10, 2);
        const wxPoint lens[] = {{14, 9}, {19, 6}, {19, 16}, {14, 13}};
        dc.DrawPolygon(4, lens);
        Fill(dc, wxColour(90, 200, 240));
        dc.DrawCircle(7, 11, 3);
    }));
    // Screen.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(110, 190, 110));
        dc.DrawRectangle(2, 2, 16, 12);
        Fill(dc, wxColour(150, 150, 150));
        dc.DrawRectangle(7, 15, 6, 2);
        dc.DrawRectangle(4, 17, 12, 2);
    }));
    // File: a folder.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(240, 190, 70));
        const wxPoint folder[] = {{1, 4}, {8, 4}, {10, 6}, {19, 6}, {19, 17}, {1, 17}};
        dc.DrawPolygon(6, folder);
        dc.DrawLine(1, 8, 19, 8);
    }));
    // Chat: a speech bubble.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(240, 240, 255));
        dc.DrawRoundedRectangle(1, 2, 18, 12, 3);
        // The tail starts at y 13, the bubble's last row (2 + 12 - 1), so the two shapes join
        // without a gap.
        const wxPoint tail[] = {{5, 13}, {5, 18}, {10, 13}};
        dc.DrawPolygon(3, tail);
        dc.SetPen(wxPen(wxColour(60, 90, 200), 1));
        dc.DrawLine(5, 6, 15, 6);
        dc.DrawLine(5, 9, 12, 9);
    }));
    // Users: two heads.
    images.push_back(Draw([](wxDC& dc) {
        Fill(dc, wxColour(120, 170, 90));
        // The right-hand figure is drawn first so that the blue one lies in front where their
        // shoulders overlap, roughly x 8 to 13.
        dc.DrawCircle(13, 6, 3);
        dc.DrawEllipticArc(8, 10, 11, 10, 0, 180);
        Fill(dc, wxColour(60, 110, 200));
        dc.DrawCircle(7, 7, 3);
        dc.DrawEllipticArc(1, 12, 12, 10, 0, 180);
    }));
    return images;
}
