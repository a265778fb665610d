#pragma once
// The self-drawn read-only text box: newest line on top, each line drawn with a font of the code page
// its text belongs to, its own wrapping, caret, selection, keys, wheel, scrolling and copy.
#include <wx/window.h>

#include "controls/ColorEditModel.h"
#include "controls/EditBox.h"

class ColorEditWnd : public wxWindow, public IEditBox {
public:
    enum { kCopy = 57634, kSelectAll = 57642 };
    ColorEditWnd(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    int GetLineCount() override { return model_.GetLineCount(); }
    int Clear() override;
    void AddLine(std::string_view utf8) override;
    void AddLineW(std::wstring_view text) override;
    void SetText(std::wstring_view text) override;
    wxWindow* GetHwnd() override { return this; }
    const ColorEditModel& Model() const { return model_; }
    // Puts the selection on the clipboard; false (clipboard untouched) without one.
    bool Copy();

private:
    const wxFont& FontFor(const std::wstring& line) const;
    void Changed();
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnKey(wxKeyEvent&);
    void OnMouse(wxMouseEvent&);
    void OnScroll(wxScrollWinEvent&);
    void OnFocus(wxFocusEvent&);
    void OnContextMenu(wxContextMenuEvent&);

    wxFont fonts_[4];  // 936, 950, 932, 949
    ColorEditModel model_;
    bool selecting_ = false;
};
