/*
 * The mouse handlers pass a drag to the board model in window coordinates together with the scroll
 * offset, while the text, picture and paste tools skip the model's mouse calls and act on release,
 * in ReleaseAt. The model draws itself back through a WxCanvas, both for the screen and for a
 * saved image. Received records and the clear command arrive as messages to handle_ and end in the
 * same model. Typed text stays in edit_ until CommitText hands it to the board, with textRect_ and
 * textScroll_ remembering where the box was placed.
 */
#include "PaintView.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/log.h>

#include "BoardText.h"
#include "msg/MessageBox.h"

namespace scribvel {

namespace {

constexpr int kSelectCommand = 32796;
constexpr int kScrollStep = 40;
constexpr size_t kMaxRecord = 31992;

bool g_clipboardInUse = false;

Point At(const wxMouseEvent& event) {
    return Point{event.GetX(), event.GetY()};
}

}  // namespace

ClipboardUse::ClipboardUse() {
    // The flag is tested before Open, so a nested reader fails without touching the clipboard. Its
    // held_ stays false, and its destructor then cannot close the clipboard under the outer
    // reader.
    if (g_clipboardInUse || !wxTheClipboard->Open()) return;
    g_clipboardInUse = held_ = true;
}

ClipboardUse::~ClipboardUse() {
    if (!held_) return;
    wxTheClipboard->Close();
    g_clipboardInUse = false;
}

// codec_ is declared before board_, so it already exists when the board takes a reference to it,
// and it outlives the board.
CPaintView::CPaintView(wxWindow* parent, std::function<void(int)> selectTool,
                       std::function<void(int)> pageSelected)
    : wxScrolledWindow(parent, 129, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL),
      board_(std::make_unique<CPaintBoard>(*this, codec_)),
      selectTool_(std::move(selectTool)),
      pageSelected_(std::move(pageSelected)),
      font_(DefaultTextFont(SystemCodePage())),
      surface_(kBoardSize, kBoardSize, 24) {
    // With this style wxWidgets does not erase the background before a paint event; OnPaint covers
    // the whole area itself, which avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // One scroll unit is 40 pixels, so a board of 2000 pixels gives 50 units each way.
    SetScrollbars(kScrollStep, kScrollStep, kBoardSize / kScrollStep, kBoardSize / kScrollStep);
    edit_ = new wxTextCtrl(this, kEditId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_SIMPLE);
    edit_->SetBackgroundColour(*wxWHITE);
    edit_->Hide();
    // This call uses edit_, so it must come after the box is created.
    SetTextFont(font_);
    edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { FitEditBox(); });
    Bind(wxEVT_PAINT, &CPaintView::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPaintView::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CPaintView::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CPaintView::OnLeftUp, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of the capture, and
    // asserts otherwise.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Refresh(false); });
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent& e) {
        Refresh(false);
        // Without Skip the event would stop here and the window would not scroll.
        e.Skip();
    });

    handle_ = plat::ui::CreateTarget();
    // A received record: a copy that lives for the call; its length in wParam.
    plat::ui::SetHandler(handle_, WM_EBRECEIVE, [this](plat::ui::WPARAM length, plat::ui::LPARAM data) {
        // A record that is too long, or a null pointer with a nonzero length, is dropped silently;
        // the result is 0 either way.
        if (length <= kMaxRecord && (data || length == 0))
            board_->OnPacket(reinterpret_cast<const uint8_t*>(data), length);
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_EBCLEARALL, [this](plat::ui::WPARAM, plat::ui::LPARAM) {
        board_->ClearAll();
        return 0;
    });
}

CPaintView::~CPaintView() {
    // The target goes first: joining the senders below serves messages, and none may reach a board
    // that is being destroyed. The board is reset by hand while the view it refers to is still
    // whole.
    plat::ui::DestroyTarget(handle_);
    if (HasCapture()) ReleaseMouse();
    board_.reset();  // its picture senders are stopped and joined here
}

// The board point shown at the window's top left corner: scrolled three units right and one down,
// it is (120, 40).
Point CPaintView::ScrollPosition() const {
    const wxPoint p = CalcUnscrolledPosition(wxPoint(0, 0));
    return Point{p.x, p.y};
}

void CPaintView::PageSelected(int page) {
    if (pageSelected_) pageSelected_(page);
}

void CPaintView::SetColour(uint32_t colour) {
    colour_ = colour;
    edit_->SetForegroundColour(FromColorRef(colour));
}

void CPaintView::SetTextFont(const LogFont& font) {
    font_ = font;
    edit_->SetFont(FontFromLogFont(font_, CodePageOfCharset(font_.charSet, SystemCodePage())));
    edit_->SetForegroundColour(FromColorRef(colour_));
}

// surface_ is as large as the board and uses board coordinates, so only the visible part is
// cleared, drawn and copied. At scroll (80, 40) with a 600 x 300 client area, the rectangle from
// (80, 40) to (680, 340) is copied to the window's origin.
void CPaintView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const Point scroll = ScrollPosition();
    const wxSize client = GetClientSize();
    wxMemoryDC surface(surface_);
    const wxRect visible(scroll.x, scroll.y, client.x, client.y);
    surface.SetClippingRegion(visible);
    surface.SetPen(*wxWHITE_PEN);
    surface.SetBrush(*wxWHITE_BRUSH);
    surface.DrawRectangle(visible);
    WxCanvas canvas(surface);
    board_->DrawPage(canvas);
    board_->DrawFeedback(canvas, scroll);
    surface.DestroyClippingRegion();
    dc.Blit(0, 0, client.x, client.y, &surface, scroll.x, scroll.y);
}

void CPaintView::OnLeftDown(wxMouseEvent& event) {
    SetFocus();
    if (tool_ == kTextTool || tool_ == kPictureTool || tool_ == kPasteTextTool || tool_ == kPastePictureTool)
        return;
    board_->MouseDown(At(event), ScrollPosition(), tool_, colour_, width_);
    // The mouse is captured only when the board wants the drag, and not a second time, because
    // each CaptureMouse needs its own ReleaseMouse.
    if (board_->Captured() && !HasCapture()) CaptureMouse();
}

void CPaintView::OnMotion(wxMouseEvent& event) {
    if (tool_ == kTextTool || tool_ == kPictureTool || tool_ == kPasteTextTool || tool_ == kPastePictureTool)
        return;
    board_->MouseMove(At(event), ScrollPosition());
}

void CPaintView::OnLeftUp(wxMouseEvent& event) {
    ReleaseAt(At(event));
}

void CPaintView::ReleaseAt(Point at) {
    const Point scroll = ScrollPosition();
    switch (tool_) {
        case kTextTool: {
            // Text still in the box is committed first, since CommitText reads the old textRect_
            // and textScroll_ that the next lines replace.
            CommitText();
            textScroll_ = scroll;
            // The empty box starts at the size of one wide character, plus a margin of 20 by 10
            // pixels that is not part of textRect_.
            const wxSize one = TextExtent(wxString::FromUTF8("国"));
            textRect_ = Rect{at.x, at.y, at.x + one.x, at.y + one.y};
            edit_->SetSize(at.x, at.y, one.x + 20, one.y + 10);
            edit_->Show();
            edit_->SetFocus();
            return;
        }
        case kPictureTool:
            PlacePictureFile(at);
            return;
        case kPasteTextTool:
        case kPastePictureTool: {
            // The guard holds the clipboard until the case ends, so it covers the data reads as
            // well as the format tests.
            ClipboardUse locker;
            if (!locker) {
                plat::ui::MessageBox(texts_.openClipboardFailed, "",
                                     plat::ui::MB_OK | plat::ui::MB_ICONERROR);
            } else if (tool_ == kPasteTextTool) {
                wxTextDataObject text;
                if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text))
                    PasteText(text.GetText().utf8_string(), at);
            } else {
                wxBitmapDataObject bitmap;
                if (wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(bitmap) &&
                    bitmap.GetBitmap().IsOk())
                    board_->SendPicture(std::make_shared<WxPicture>(bitmap.GetBitmap().ConvertToImage()),
                                        scroll, at);
            }
            // The selection tool becomes current even when the clipboard could not be opened or
            // held nothing usable.
            if (selectTool_) selectTool_(kSelectCommand);
            return;
        }
        default:
            board_->MouseUp(at, scroll);
            if (HasCapture()) ReleaseMouse();
    }
}

wxSize CPaintView::TextExtent(const wxString& text) const {
    wxClientDC dc(const_cast<CPaintView*>(this));
    dc.SetFont(FontFromLogFont(font_, CodePageOfCharset(font_.charSet, SystemCodePage())));
    wxCoord w = 0, h = 0;
    // Empty text is measured as one space so that the box keeps the height of a line.
    dc.GetMultiLineTextExtent(text.empty() ? wxString(" ") : text, &w, &h);
    return wxSize(w, h);
}

void CPaintView::FitEditBox() {
    // Text events also come while the box is hidden, as from Clear in CommitText; they must not
    // change textRect_.
    if (!edit_->IsShown()) return;
    const wxPoint at = edit_->GetPosition();
    const wxSize size = TextExtent(edit_->GetValue());
    textRect_ = Rect{at.x, at.y, at.x + size.x, at.y + size.y};
    edit_->SetSize(at.x, at.y, size.x + 20, size.y + 10);
}

void CPaintView::CommitText() {
    // Only a box that is both hidden and empty is skipped: text in a hidden box is still
    // committed.
    if (!edit_->IsShown() && edit_->IsEmpty()) return;
    edit_->Hide();
    wxString text = edit_->GetValue().Left(kMaxTextBytes);
    if (!text.empty()) {
        // The text is measured again after the cut, so the rectangle fits what is sent.
        const wxSize size = TextExtent(text);
        textRect_.right = textRect_.left + size.x;
        textRect_.bottom = textRect_.top + size.y;
        board_->AddText(font_, textRect_, text.utf8_string(), colour_, textScroll_);
    }
    edit_->Clear();
    Refresh(false);
}

// The rectangle is already in board coordinates, so AddText gets a zero scroll. A 50 x 16 text at
// (10, 20) with scroll (80, 40) gets the rectangle (90, 60, 140, 76).
void CPaintView::PasteText(const std::string& utf8, Point at) {
    if (utf8.empty()) return;
    const wxSize size = TextExtent(wxString::FromUTF8(utf8));
    const Point scroll = ScrollPosition();
    const Rect board{at.x + scroll.x, at.y + scroll.y, at.x + scroll.x + size.x, at.y + scroll.y + size.y};
    board_->AddText(font_, board, utf8, colour_, Point{});
}

void CPaintView::PlacePictureFile(Point at) {
    wxFileDialog dialog(
        this, wxEmptyString, wxEmptyString, wxEmptyString,
        "BMP (*.bmp)|*.bmp|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif|PNG (*.png)|*.png",
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    dialog.SetFilterIndex(pictureFilter_);
    // Cancel leaves both the remembered filter and the current tool as they were.
    if (dialog.ShowModal() != wxID_OK) return;
    pictureFilter_ = dialog.GetFilterIndex();
    LoadPicture(dialog.GetPath().utf8_string(), at);
    if (selectTool_) selectTool_(kSelectCommand);
}

bool CPaintView::LoadPicture(const std::string& path, Point at) {
    // wxWidgets' own error messages are silenced while this object lives; the return value alone
    // reports a failure.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path)) || !image.IsOk()) return false;
    return board_->SendPicture(std::make_shared<WxPicture>(std::move(image)), ScrollPosition(), at);
}

bool CPaintView::SaveImage(const std::string& path) {
    wxBitmap bitmap(kBoardSize, kBoardSize, 24);
    {
        // The inner scope destroys the DC before ConvertToImage, because a bitmap should not be
        // read while it is selected into a DC. DrawFeedback is not called, so a drag in progress
        // is not saved.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        WxCanvas canvas(dc);
        board_->DrawPage(canvas);
    }
    // The last four characters choose the format, and whatever matches none of the three becomes
    // JPEG: "a.jpeg" gives "jpeg" and so takes that default.
    const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    const wxBitmapType type = ext == ".bmp"   ? wxBITMAP_TYPE_BMP
                              : ext == ".gif" ? wxBITMAP_TYPE_GIF
                              : ext == ".png" ? wxBITMAP_TYPE_PNG
                                              : wxBITMAP_TYPE_JPEG;
    wxImage image = bitmap.ConvertToImage();
    wxLogNull quiet;
    return image.SaveFile(wxString::FromUTF8(path), type);
}

}  // namespace scribvel
