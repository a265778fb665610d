#pragma once
// CPaintView: the drawing area of the whiteboard. It scrolls over the 2000 x 2000 board, paints the
// current page through an off-screen bitmap (with the drag in progress on top), owns the board model and
// turns mouse input into records by the current tool; texts are typed into a box that floats over it.
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

#include "PaintBoard.h"
#include "WxCanvas.h"
#include "msg/MessageRegistry.h"

namespace scribvel {

// Reading the clipboard runs a nested event loop, in which another board's timer or tool may fire: one
// reader at a time in the process (UI thread only). A guard that did not get the clipboard holds nothing.
class ClipboardUse {
public:
    ClipboardUse();
    ~ClipboardUse();
    explicit operator bool() const { return held_; }

private:
    bool held_ = false;
};

// The view's texts from the language file.
struct ViewTexts {
    std::string openClipboardFailed = "OpenClipboard 失败";
    std::string pictureFilterFailed = "GetExporterFilter failed:\n%x - %s";
};

class CPaintView final : public wxScrolledWindow, public BoardView {
public:
    static constexpr uint32_t WM_EBRECEIVE = plat::ui::WM_USER + 101;
    static constexpr uint32_t WM_EBCLEARALL = plat::ui::WM_USER + 102;
    static constexpr int kTextTool = 22, kPictureTool = 23, kPasteTextTool = 30, kPastePictureTool = 31;
    static constexpr int kEditId = 1011;

    // selectTool: makes a tool (command id) current in the window; pageSelected: a received page switch.
    CPaintView(wxWindow* parent, std::function<void(int commandId)> selectTool,
               std::function<void(int page)> pageSelected);
    ~CPaintView() override;

    CPaintBoard& Board() { return *board_; }
    plat::ui::Hwnd Handle() const { return handle_; }
    void SetTool(int tool) { tool_ = tool; }
    int Tool() const { return tool_; }
    void SetLineWidth(int width) { width_ = width; }
    void SetColour(uint32_t colour);
    uint32_t Colour() const { return colour_; }
    const LogFont& TextFont() const { return font_; }
    void SetTextFont(const LogFont& font);
    ViewTexts& Texts() { return texts_; }
    wxTextCtrl* EditBox() { return edit_; }

    void CommitText();
    void FitEditBox();
    void PasteText(const std::string& utf8, Point at);
    void PlacePictureFile(Point at);
    // A picture from a file, placed at a window point; false when it cannot be read or sent.
    bool LoadPicture(const std::string& path, Point at);
    // The current page rendered onto a 2000 x 2000 white picture and saved in the format of the path's
    // extension (bmp, jpg, gif, png).
    bool SaveImage(const std::string& path);
    // The action of a tool on the button's release at a window point.
    void ReleaseAt(Point at);

    // BoardView
    Point ScrollPosition() const override;
    void Redraw() override { Refresh(false); }
    void PageSelected(int page) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    wxSize TextExtent(const wxString& text) const;

    WxPictureCodec codec_;
    std::unique_ptr<CPaintBoard> board_;
    std::function<void(int)> selectTool_;
    std::function<void(int)> pageSelected_;
    plat::ui::Hwnd handle_;
    int tool_ = kPencil;
    int width_ = 1;
    uint32_t colour_ = 0;
    LogFont font_;
    wxTextCtrl* edit_ = nullptr;
    Rect textRect_;
    Point textScroll_;
    int pictureFilter_ = 0;
    wxBitmap surface_;
    ViewTexts texts_;
};

}  // namespace scribvel
