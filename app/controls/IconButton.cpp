/*
 * Draws one of two images from a caller's list over the parent's background colour, and turns a
 * left button release into a wxEVT_BUTTON event. Entering and leaving flip the hover flag, and
 * painting asks ShownImage which picture that gives.
 */
#include "controls/IconButton.h"

#include <wx/dcbuffer.h>

CIconButton::CIconButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CIconButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { SetHovering(true); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { SetHovering(false); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        ProcessWindowEvent(click);
    });
}

int CIconButton::SetImageList(wxImageList* images) {
    images_ = images;
    Refresh();
    return 0;
}

int CIconButton::SetImages(int normal, int hover) {
    normal_ = normal;
    hover_ = hover;
    Refresh();
    return 0;
}

int CIconButton::ShownImage() const {
    if (!images_) return -1;
    return hovering_ && hover_ != -1 ? hover_ : normal_;
}

void CIconButton::SetHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    Refresh();
    Update();
}

void CIconButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const int image = ShownImage();
    // Without a list ShownImage gives -1, so the first test keeps a null images_ from being used;
    // an index past the list's end draws just the background.
    if (image >= 0 && image < images_->GetImageCount())
        images_->Draw(image, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
}
