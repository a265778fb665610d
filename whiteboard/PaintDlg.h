#pragma once
// CPaintDlg: the whiteboard window: the tool buttons, colour, line width, font, save and clear, the
// drawing view and the ten page tabs. A panel that lives in its own frame while it floats; the host may
// move it into a tab page.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <map>
#include <string>

#include "PaintControls.h"
#include "PaintView.h"

namespace scribvel {

// The window's texts, from the language file's section.
struct DialogTexts {
    std::string colorChoice = "颜色";
    std::string fontChoice = "字体";
    std::string title = "Velmora视频会议系统 - 电子白板";
    std::string clearButton = "清屏(&C)";
    std::string saveButton = "保存(&S)";
    std::string fileType = "BMP-Windows Bitmap";
    std::string saveFailed = "Save image failed:\n%x - %s";
    // The tool buttons' tips by command id.
    std::map<int, std::string> toolTips = {{32796, "选取"},   {32797, "删除"},     {32780, "铅笔"},
                                           {32781, "直线"},   {32783, "空心矩形"}, {32785, "实心矩形"},
                                           {32782, "空心圆"}, {32784, "实心圆"},   {32786, "文字"},
                                           {32787, "图片"},   {32794, "粘贴文字"}, {32795, "粘贴图片"}};
};

class CPaintDlg final : public wxPanel {
public:
    static constexpr uint32_t WM_EBSELECTTOOL = plat::ui::WM_USER + 100;
    static constexpr uint32_t WM_EBSELECTPAGE = plat::ui::WM_USER + 237;
    static constexpr int kSave = 1004, kColour = 1006, kClear = 1010, kFont = 1012, kLines = 1013,
                         kTabs = 1016;
    static constexpr int kFirstTool = 32780, kSelectTool = 32796;
    // Window ids stay below 32767: a tool button's id is its command id less this.
    static constexpr int kToolWindowOffset = 30000;

    explicit CPaintDlg(wxWindow* parent);
    ~CPaintDlg() override;

    plat::ui::Hwnd Handle() const { return handle_; }
    CPaintView& View() { return *view_; }
    int CurrentTool() const { return tool_; }
    // The tool command (32780 to 32797) as a click on its button.
    void OnToolCommand(int id);
    // WM_EBSELECTTOOL: that tool is current, nothing else happens.
    void SelectTool(int id);
    void SetTexts(const DialogTexts& texts);
    const DialogTexts& Texts() const { return texts_; }
    // Brings the paste buttons in line with what the clipboard holds.
    void UpdatePasteTools(bool hasText, bool hasBitmap);
    void SaveButton();

private:
    void Layout_();
    // The tool buttons in as many columns as keep them, font, colour and the line list within room pixels.
    void PlaceToolColumn(int room);
    void ClipboardTimer();

    CPaintView* view_ = nullptr;
    wxPanel* tools_ = nullptr;
    std::map<int, wxBitmapToggleButton*> toolButtons_;
    CColorButton* colour_ = nullptr;
    CLineListBox* lines_ = nullptr;
    wxButton* font_ = nullptr;
    wxButton* save_ = nullptr;
    wxButton* clear_ = nullptr;
    wxNotebook* tabs_ = nullptr;
    wxTimer clipboardTimer_;
    plat::ui::Hwnd handle_;
    int tool_ = kFirstTool;
    DialogTexts texts_;
};

}  // namespace scribvel
