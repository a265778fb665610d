#pragma once
// An image button that shows another picture while the mouse is over it; no frame, focus mark or
// pressed look.
#include <wx/control.h>
#include <wx/imaglist.h>

class CIconButton : public wxControl {
public:
    CIconButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    // The list is the caller's.
    int SetImageList(wxImageList* images);
    int SetImages(int normal, int hover);
    // The image shown now (-1: none).
    int ShownImage() const;
    void SetHovering(bool hovering);

private:
    void OnPaint(wxPaintEvent&);
    wxImageList* images_ = nullptr;
    int normal_ = -1, hover_ = -1;
    bool hovering_ = false;
};
