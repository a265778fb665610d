/*
 * Keeps the raw bytes and their code page and decodes them at each paint, so SetText and
 * SetCodePage may come in either order.
 */
#include "controls/UStatic.h"

#include <wx/dcclient.h>

#include "base/CodePageInfo.h"
#include "ui/CodePageFont.h"

UStatic::UStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE) {
    Bind(wxEVT_PAINT, &UStatic::OnPaint, this);
}

void UStatic::SetCodePage(int codePage) {
    codePage_ = codePage;
    wxFont font;
    // When no font can be made for the code page, the earlier one stays.
    if (plat::ui::CreateCodePageFont(&font, codePage)) font_ = font;
    Refresh();
}

void UStatic::SetText(const char* text) {
    text_ = text ? text : "";
    Refresh();
}

void UStatic::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (font_.IsOk()) dc.SetFont(font_);
    dc.SetBackgroundMode(wxTRANSPARENT);
    const wxString text = wxString::FromUTF8(ToUtf8(text_, codePage_));
    const wxSize extent = dc.GetTextExtent(text), client = GetClientSize();
    // Text wider than the window starts at a negative x and is cut on both sides: 100 in 60 gives
    // -20.
    dc.DrawText(text, (client.x - extent.x) / 2, (client.y - extent.y) / 2);
}
