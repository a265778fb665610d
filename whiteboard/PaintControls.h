#pragma once
// The whiteboard window's own small controls: the colour button (filled with the colour, its caption in
// the inverse colour), the line-width list (bars 1 to 5 pixels thick) and the tool buttons' pictures.
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/vlbox.h>

#include <string>

namespace scribvel {

class CColorButton final : public wxControl {
public:
    CColorButton(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    void SetColour(const wxColour& colour);
    const wxColour& Colour() const { return colour_; }
    void SetCaption(const std::string& caption);

private:
    void OnPaint(wxPaintEvent& event);
    wxColour colour_ = *wxBLACK;
    wxString caption_;
    bool pressed_ = false;
};

class CLineListBox final : public wxVListBox {
public:
    CLineListBox(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    // count items whose bars are base, base + 1, ... pixels thick.
    void Init(int count, int base);

private:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    int count_ = 0, base_ = 1;
};

// The 24 x 24 picture of a tool button by its tool number (16 to 23, 30 to 33).
wxBitmap ToolPicture(int tool);

}  // namespace scribvel
