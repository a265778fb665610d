/*
 * Paints two small controls and the tool pictures with plain wxDC calls. The button and the list
 * hold a few values, and their setters store these and call Refresh, so painting reads just the
 * stored state. The button turns a press and release into an ordinary wxEVT_BUTTON, which its
 * owner binds like that of a standard button. The list leaves scrolling and selection to
 * wxVListBox and supplies the row height, background and bar through overrides. The pictures
 * depend on nothing but the tool number and the system colours.
 */
#include "PaintControls.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace scribvel {

CColorButton::CColorButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
    // the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CColorButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        pressed_ = true;
        Refresh();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        // A click needs both a press that began on the button and a release inside it; pressed_
        // has to be read before it is cleared.
        const bool click = pressed_ && GetClientRect().Contains(e.GetPosition());
        pressed_ = false;
        Refresh();
        if (click) {
            // By now pressed_ is false, so a handler that opens a modal dialog does not leave the
            // button drawn as pressed.
            wxCommandEvent event(wxEVT_BUTTON, GetId());
            event.SetEventObject(this);
            ProcessWindowEvent(event);
        }
    });
}

void CColorButton::SetColour(const wxColour& colour) {
    colour_ = colour;
    Refresh();
}

void CColorButton::SetCaption(const std::string& caption) {
    // Text that is not valid UTF-8 converts to an empty caption.
    caption_ = wxString::FromUTF8(caption);
    Refresh();
}

void CColorButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // Each channel is mirrored: (40, 90, 200) gives (215, 165, 55). The caption uses it at all
    // times, the border only while pressed.
    const wxColour inverse(255 - colour_.Red(), 255 - colour_.Green(), 255 - colour_.Blue());
    dc.SetPen(wxPen(pressed_ ? inverse : colour_));
    dc.SetBrush(wxBrush(colour_));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetFont(GetFont());
    dc.SetTextForeground(inverse);
    const wxSize text = dc.GetTextExtent(caption_);
    // Centres the caption: 40 pixels of text in a width of 60 start at 10. A wider caption starts
    // at a negative position and is cut at both ends.
    dc.DrawText(caption_, (size.x - text.x) / 2, (size.y - text.y) / 2);
}

CLineListBox::CLineListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxVListBox(parent, id, pos, size, wxBORDER_SIMPLE) {}

// The list has no rows until this is called. Both values also set the row height, so they are
// stored before SetItemCount.
void CLineListBox::Init(int count, int base) {
    count_ = count;
    base_ = base;
    SetItemCount(count);
    Refresh();
}

wxCoord CLineListBox::OnMeasureItem(size_t) const {
    // All rows share one height, the thickest bar plus 8. With 5 items from base 1, that is 13 for
    // a bar of 5.
    return count_ + base_ + 7;
}

void CLineListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
    const bool selected = IsSelected(n);
    // Without a pen, the rectangles get no outline and keep their exact size.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
    dc.DrawRectangle(rect);
    if (selected) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        // The highlight stays 2 pixels inside the row, so the menu colour shows as a margin around
        // it.
        dc.DrawRectangle(wxRect(rect).Deflate(2));
    }
}

void CLineListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    // Leaves 8 pixels free at each side and 4 above and below. In a 13-pixel row at 0, inner spans
    // 4 to 8, and a bar of 1 starts at 5.
    const wxRect inner = wxRect(rect).Deflate(2).Deflate(6, 2);
    const int thickness = base_ + static_cast<int>(n);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT) : *wxBLACK));
    dc.DrawRectangle(inner.x, (inner.GetTop() + inner.GetBottom() - thickness) / 2, inner.width, thickness);
}

wxBitmap ToolPicture(int tool) {
    // The bitmap has no transparency, so it is filled with the button face colour to blend in. An
    // unknown tool returns just this blank square.
    wxBitmap bitmap(24, 24, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetPen(wxPen(*wxBLACK, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxBrush fill(wxColour(40, 90, 200));
    switch (tool) {
        case 16: {  // pencil: a wavy stroke
            const wxPoint pts[] = {{4, 18}, {8, 10}, {12, 16}, {16, 7}, {20, 12}};
            dc.DrawLines(5, pts);
            break;
        }
        case 17:
            dc.DrawLine(4, 20, 20, 4);
            break;
        case 18:
            dc.DrawEllipse(3, 6, 18, 13);
            break;
        case 19:
            dc.DrawRectangle(4, 6, 16, 12);
            break;
        case 20:
            dc.SetBrush(fill);
            dc.DrawEllipse(3, 6, 18, 13);
            break;
        case 21:
            dc.SetBrush(fill);
            dc.DrawRectangle(4, 6, 16, 12);
            break;
        case 22:  // text: a letter A
            dc.DrawLine(6, 20, 12, 4);
            dc.DrawLine(12, 4, 18, 20);
            dc.DrawLine(8, 14, 16, 14);
            break;
        case 23:  // picture: a frame with a mountain
            dc.SetPen(wxPen(*wxBLACK, 1));
            dc.DrawRectangle(3, 5, 18, 14);
            dc.SetBrush(wxBrush(wxColour(60, 150, 60)));
            {
                // The block keeps the array local; without it the later case labels would jump
                // past its initialisation, which does not compile.
                const wxPoint hill[] = {{4, 18}, {10, 10}, {14, 14}, {17, 11}, {20, 18}};
                dc.DrawPolygon(5, hill);
            }
            break;
        case 30:  // paste text: a sheet with lines
        case 31:  // paste picture: a sheet with a block
            dc.SetPen(wxPen(*wxBLACK, 1));
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(5, 3, 14, 18);
            if (tool == 30) {
                // Four lines, at 7, 10, 13 and 16.
                for (int y = 7; y <= 16; y += 3) dc.DrawLine(7, y, 17, y);
            } else {
                dc.SetBrush(fill);
                dc.DrawRectangle(7, 8, 10, 8);
            }
            break;
        case 32: {  // select: an arrow
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.SetPen(wxPen(*wxBLACK, 1));
            const wxPoint arrow[] = {{6, 3}, {6, 19}, {10, 15}, {13, 21}, {15, 20}, {12, 14}, {17, 14}};
            dc.DrawPolygon(7, arrow);
            break;
        }
        case 33:  // delete: a red cross
            dc.SetPen(wxPen(wxColour(200, 30, 30), 3));
            dc.DrawLine(6, 6, 18, 18);
            dc.DrawLine(18, 6, 6, 18);
            break;
        default:
            break;
    }
    // The bitmap must be released from the DC before others may use it.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

}  // namespace scribvel
