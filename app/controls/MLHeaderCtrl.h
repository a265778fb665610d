#pragma once
// CMLHeaderCtrl: the header of a CMLListCtrl, drawn by the list's own code: each heading at the left edge of
// its column and the column's image, from the list's small image list, at the right edge.
#include <wx/listctrl.h>

class CMLHeaderCtrl {
public:
    // One header item as it is drawn.
    struct Item {
        wxString text;
        int image = -1;  // in the list's small image list; -1 for none
        bool pressed = false;
    };
    CMLHeaderCtrl() = default;
    CMLHeaderCtrl(const CMLHeaderCtrl&) = delete;
    CMLHeaderCtrl& operator=(const CMLHeaderCtrl&) = delete;
    ~CMLHeaderCtrl();

    // Takes over the drawing of the list's header window; false when the list shows no header.
    bool Attach(wxListCtrl* list);
    wxWindow* Window() const { return header_; }
    // The column the mouse holds down, -1 for none.
    int Pressed() const { return pressed_; }
    // Draws one item: the header's frame, then its image and text.
    void DrawItem(wxDC& dc, const wxRect& rect, const Item& item);

private:
    // Where the parts of an item go in its rectangle: the image's top left (when it has one) and the
    // rectangle its text is clipped to, the text starting at the left edge plus 5.
    struct Layout {
        wxPoint image;
        wxRect text;
    };
    static Layout Place(const wxRect& rect, bool pressed, bool hasImage);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);
    void Bind(bool on);
    // The column under x (header coordinates), -1 outside or on a column's border.
    int ColumnAt(int x) const;
    int ScrollX() const;

    wxListCtrl* list_ = nullptr;
    wxWindow* header_ = nullptr;
    int pressed_ = -1;
};
