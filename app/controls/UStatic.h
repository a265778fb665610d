#pragma once
// A static that draws its code-page text centred, with a font of that code page.
#include <wx/window.h>

#include <string>

class UStatic : public wxWindow {
public:
    UStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    void SetCodePage(int codePage);
    int CodePage() const { return codePage_; }
    // Code-page bytes.
    void SetText(const char* text);
    std::string GetText() const { return text_; }

private:
    void OnPaint(wxPaintEvent&);
    std::string text_;
    int codePage_ = 0;
    wxFont font_;
};
