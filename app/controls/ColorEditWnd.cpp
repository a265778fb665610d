/*
 * Puts a wxWindow around ColorEditModel: wx events become model calls, and the model's lines,
 * selection and caret are drawn from its state. The window itself adds the four fonts, the scroll
 * bar, the caret object and the clipboard. A handler that alters the model then calls Changed,
 * which brings scroll bar, caret and picture back in line with it. New code that changes the model
 * has to do the same, or the screen keeps showing the old state.
 */
#include "controls/ColorEditWnd.h"

#include <wx/caret.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>

#include "base/CodePageInfo.h"
#include "ui/CodePageFont.h"

namespace {
// The order is shared with fonts_: FontFor returns fonts by fixed index and the model measures
// with entry 0, so a reorder has to touch both.
constexpr int kCodePages[4] = {936, 950, 932, 949};
}  // namespace

ColorEditWnd::ColorEditWnd(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxVSCROLL | wxBORDER_SUNKEN | wxWANTS_CHARS),
      model_([this](std::wstring_view text) {
          int w = 0, h = 0;
          GetTextExtent(wxString(text.data(), text.size()), &w, &h, nullptr, nullptr, &fonts_[0]);
          return w;
      }) {
    // Has to come before SetClientSize, since from then on the model may measure text. A code page
    // without a font falls back to the normal one.
    for (int i = 0; i < 4; ++i)
        if (!plat::ui::CreateCodePageFont(&fonts_[i], kCodePages[i])) fonts_[i] = *wxNORMAL_FONT;
    // wxAutoBufferedPaintDC in OnPaint requires this style; OnPaint clears the whole background
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_IBEAM));
    SetCaret(new wxCaret(this, 1, ColorEditModel::kLineHeight));
    const wxSize client = GetClientSize();
    model_.SetClientSize(client.x, client.y);
    Bind(wxEVT_PAINT, &ColorEditWnd::OnPaint, this);
    Bind(wxEVT_SIZE, &ColorEditWnd::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &ColorEditWnd::OnKey, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_MOUSEWHEEL})
        Bind(type, &ColorEditWnd::OnMouse, this);
    Bind(wxEVT_SCROLLWIN_TOP, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &ColorEditWnd::OnScroll, this);
    Bind(wxEVT_SET_FOCUS, &ColorEditWnd::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &ColorEditWnd::OnFocus, this);
    Bind(wxEVT_CONTEXT_MENU, &ColorEditWnd::OnContextMenu, this);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Copy(); }, kCopy);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            model_.SelectAll();
            Changed();
        },
        kSelectAll);
}

// One font serves the whole line, by the code page guessed from its text; 936 and unlisted results
// share entry 0. The reference points into fonts_, so it lives as long as the window.
const wxFont& ColorEditWnd::FontFor(const std::wstring& line) const {
    switch (GuessCodePage(line.c_str())) {
        case 950:
            return fonts_[1];
        case 932:
            return fonts_[2];
        case 949:
            return fonts_[3];
        default:
            return fonts_[0];
    }
}

void ColorEditWnd::Changed() {
    const int count = model_.GetLineCount(), v = model_.VisibleLines();
    const bool scrolls = count > v;
    // A range of 0 takes the bar away when all lines fit. With 50 lines and 20 visible the thumb
    // is 20 of 50; with 10 lines VisibleLines is at most 10.
    SetScrollbar(wxVERTICAL, model_.FirstVisible(), scrolls ? v : 0, scrolls ? count : 0);
    if (wxCaret* caret = GetCaret()) {
        const int row = model_.Caret().line - model_.FirstVisible();
        const bool visible = HasFocus() && row >= 0 && row <= v;
        if (visible) {
            const std::wstring& line = model_.Displayed().Get(model_.Caret().line);
            int w = 0, h = 0;
            // Measures the text before the caret in the font the line is painted with; adding 9
            // puts the caret one pixel left of the next character. A prefix 21 pixels wide on row
            // 2 gives (30, 32).
            GetTextExtent(wxString(line.substr(0, static_cast<size_t>(model_.Caret().column))), &w, &h,
                          nullptr, nullptr, &FontFor(line));
            caret->Move(w + 9, row * ColorEditModel::kLineHeight);
        }
        caret->Show(visible);
    }
    Refresh(false);
}

int ColorEditWnd::Clear() {
    model_.Clear();
    Changed();
    // Emptying the box raises a text event, handled before Clear returns; AddLine, AddLineW and
    // SetText raise none here.
    wxCommandEvent change(wxEVT_TEXT, GetId());
    change.SetEventObject(this);
    ProcessWindowEvent(change);
    return 0;
}

void ColorEditWnd::AddLine(std::string_view utf8) {
    const wxString text = wxString::FromUTF8(utf8.data(), utf8.size());
    AddLineW(text.ToStdWstring());
}

void ColorEditWnd::AddLineW(std::wstring_view text) {
    model_.AddLineW(text);
    Changed();
}

void ColorEditWnd::SetText(std::wstring_view text) {
    model_.SetText(text);
    Changed();
}

bool ColorEditWnd::Copy() {
    if (!model_.HasSelection()) return false;
    const std::wstring text = model_.SelectedText();
    wxClipboardLocker lock;
    // A clipboard that can't be opened gives false as well. The locker closes it on return, and
    // the clipboard takes ownership of the data object.
    if (!lock) return false;
    wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
    return true;
}

void ColorEditWnd::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const int first = model_.FirstVisible();
    const int last = std::min(model_.GetLineCount() - 1, first + client.y / ColorEditModel::kLineHeight + 1);
    for (int line = first; line <= last; ++line) {
        const std::wstring& text = model_.Displayed().Get(line);
        const int y = (line - first) * ColorEditModel::kLineHeight;
        dc.SetFont(FontFor(text));
        bool anySelected = false;
        for (int c = 0; c < static_cast<int>(text.size()) && !anySelected; ++c)
            anySelected = model_.IsSelected(c, line);
        if (!anySelected) {
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(wxString(text), ColorEditModel::kTextLeft, y);
            continue;
        }
        // A line with a selection is drawn character by character, as each needs its own colours:
        // widths 8 and 6 put the characters at 10, 18 and 24.
        int x = ColorEditModel::kTextLeft;
        for (int c = 0; c < static_cast<int>(text.size()); ++c) {
            const wxString ch(text[static_cast<size_t>(c)]);
            const wxSize size = dc.GetTextExtent(ch);
            if (model_.IsSelected(c, line)) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(*wxBLACK_BRUSH);
                dc.DrawRectangle(x, y, size.x, ColorEditModel::kLineHeight);
                dc.SetTextForeground(*wxWHITE);
            } else {
                dc.SetTextForeground(*wxBLACK);
            }
            dc.DrawText(ch, x, y);
            x += size.x;
        }
    }
}

void ColorEditWnd::OnSize(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    model_.SetClientSize(client.x, client.y);
    Changed();
    event.Skip();
}

void ColorEditWnd::OnKey(wxKeyEvent& event) {
    using K = ColorEditModel::Key;
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown();
    if (ctrl && event.GetKeyCode() == 'C') {
        Copy();
        return;
    }
    if (ctrl && event.GetKeyCode() == 'A') {
        model_.SelectAll();
        Changed();
        return;
    }
    K key;
    switch (event.GetKeyCode()) {
        case WXK_LEFT:
            key = K::Left;
            break;
        case WXK_RIGHT:
            key = K::Right;
            break;
        case WXK_UP:
            key = K::Up;
            break;
        case WXK_DOWN:
            key = K::Down;
            break;
        case WXK_PAGEUP:
            key = K::PageUp;
            break;
        case WXK_PAGEDOWN:
            key = K::PageDown;
            break;
        case WXK_HOME:
            key = K::Home;
            break;
        case WXK_END:
            key = K::End;
            break;
        default:
            // Unused keys go on to wx; the return also means that key is set whenever it is used
            // below.
            event.Skip();
            return;
    }
    model_.OnKey(key, shift, ctrl);
    Changed();
}

void ColorEditWnd::OnMouse(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        if (model_.OnWheel(event.GetWheelRotation(), event.ShiftDown(), event.ControlDown(),
                           HasFlag(wxVSCROLL)))
            Changed();
    } else if (event.LeftDClick()) {
        model_.DoubleClick(p.x, p.y);
        Changed();
    } else if (event.LeftDown()) {
        SetFocus();
        CaptureMouse();
        selecting_ = true;
        model_.ButtonDown(p.x, p.y, event.ShiftDown());
        Changed();
    } else if (event.LeftUp()) {
        // The second release of a double click comes without a capture, as only a plain press
        // takes one.
        if (HasCapture()) ReleaseMouse();
        selecting_ = false;
    } else if (event.Dragging() && selecting_) {
        model_.MouseMove(p.x, p.y);
        Changed();
    }
}

void ColorEditWnd::OnScroll(wxScrollWinEvent& event) {
    const wxEventType t = event.GetEventType();
    // The bar's position is the first visible line, so the bottom is the count minus the visible
    // lines: 50 and 20 give 30. Of the bound events, only thumb tracking reaches the last branch.
    if (t == wxEVT_SCROLLWIN_LINEUP)
        model_.LineUp();
    else if (t == wxEVT_SCROLLWIN_LINEDOWN)
        model_.LineDown();
    else if (t == wxEVT_SCROLLWIN_PAGEUP)
        model_.PageUp();
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN)
        model_.PageDown();
    else if (t == wxEVT_SCROLLWIN_TOP)
        model_.ThumbTo(0);
    else if (t == wxEVT_SCROLLWIN_BOTTOM)
        model_.ThumbTo(model_.GetLineCount() - model_.VisibleLines());
    else
        model_.ThumbTo(event.GetPosition());
    Changed();
}

void ColorEditWnd::OnFocus(wxFocusEvent& event) {
    // Without the focus the drag's button-up may not arrive here, so the capture is given back
    // now.
    if (event.GetEventType() == wxEVT_KILL_FOCUS && HasCapture()) ReleaseMouse();
    Changed();
    event.Skip();
}

void ColorEditWnd::OnContextMenu(wxContextMenuEvent&) {
    // PopupMenu returns once the menu is closed, so a local menu is enough; the choice reaches the
    // handlers bound in the constructor.
    wxMenu menu;
    menu.Append(kCopy, "&Copy");
    menu.Append(kSelectAll, "Select &All");
    PopupMenu(&menu);
}
