/*
 * Builds the whiteboard panel and connects its controls to the view and, through it, to the board.
 * A click on a tool runs OnToolCommand, while a choice made by the view or by a message runs
 * SelectTool; both keep the buttons, tool_ and the view in step. Tabs are bare page selectors: a
 * click switches the board's page, and a switch coming the other way moves the tab without raising
 * an event. A one-second timer enables the paste tools to match the clipboard. The message
 * target's handlers capture the panel, so the destructor removes the target.
 */
#include "PaintDlg.h"

#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "BoardText.h"
#include "SaveName.h"
#include "msg/MessageBox.h"
#include "ui/WindowMap.h"

namespace scribvel {

namespace {

// Command id minus this offset is the tool number the view and ToolPicture take: 32780 gives 16,
// 32796 gives 32.
constexpr int kToolOffset = 32764;

// The tool buttons' command ids, two per row, in this order.
const int kToolButtons[] = {32796, 32797, 32780, 32781, 32783, 32785,
                            32782, 32784, 32786, 32787, 32794, 32795};

// The message pattern with its "%x" (the code in hexadecimal) and "%s" (the system's text) filled in.
std::string Format(std::string pattern, unsigned code, const std::string& text) {
    // A 32-bit code needs at most 8 digits and the terminator.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", code);
    // Replaces the first match only. The pattern is not used as a printf format, so other percent
    // signs in a translated text stay as they are.
    if (size_t at = pattern.find("%x"); at != std::string::npos) pattern.replace(at, 2, hex);
    if (size_t at = pattern.find("%s"); at != std::string::npos) pattern.replace(at, 2, text);
    return pattern;
}

}  // namespace

CPaintDlg::CPaintDlg(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(820, 400)) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    tools_ = new wxPanel(this, wxID_ANY);
    auto* grid = new wxGridSizer(2, 1, 1);
    for (const int id : kToolButtons) {
        // The window id is shifted by its own offset, but the handler captures the command id, so
        // nothing has to be converted back.
        auto* button = new wxBitmapToggleButton(tools_, id - kToolWindowOffset, ToolPicture(id - kToolOffset),
                                                wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetToolTip(wxString::FromUTF8(texts_.toolTips[id]));
        button->Bind(wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) { OnToolCommand(id); });
        grid->Add(button);
        toolButtons_[id] = button;
    }
    tools_->SetSizerAndFit(grid);
    tools_->SetPosition(wxPoint(0, 0));

    // Below the tool buttons: font, colour and the line widths (placed by PlaceToolColumn).
    font_ =
        new wxButton(this, kFont, wxString::FromUTF8(texts_.fontChoice), wxDefaultPosition, wxSize(64, 26));
    colour_ = new CColorButton(this, kColour, wxDefaultPosition, wxSize(60, 24));
    colour_->SetCaption(texts_.colorChoice);
    lines_ = new CLineListBox(this, kLines, wxDefaultPosition, wxSize(52, 67));
    lines_->Init(5, 1);
    // Row 0 is a width of 1. Setting it from code raises no event.
    lines_->SetSelection(0);
    save_ =
        new wxButton(this, kSave, wxString::FromUTF8(texts_.saveButton), wxDefaultPosition, wxSize(64, 24));
    clear_ =
        new wxButton(this, kClear, wxString::FromUTF8(texts_.clearButton), wxDefaultPosition, wxSize(64, 24));
    tabs_ = new wxNotebook(this, kTabs, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    // The pages are empty panels, because a single view draws whichever page is current. Labels
    // run from 1, indexes from 0.
    for (int i = 1; i <= kPageCount; ++i)
        tabs_->AddPage(new wxPanel(tabs_, wxID_ANY, wxDefaultPosition, wxSize(1, 1)), std::to_string(i));

    // Created after tabs_, which the second callback uses. ChangeSelection raises no page event,
    // so a received switch is not passed back to SwitchPage.
    view_ = new CPaintView(
        this, [this](int id) { SelectTool(id); }, [this](int page) { tabs_->ChangeSelection(page); });
    view_->SetTool(tool_ - kToolOffset);
    // tool_ must start as one of kToolButtons; for another id the lookup would insert a null
    // button.
    toolButtons_[tool_]->SetValue(true);

    save_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveButton(); });
    clear_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CPaintBoard& board = view_->Board();
        // The page is emptied at once, with no question asked.
        board.ClearPage(board.CurrentPage());
        board.SendClearPage();
    });
    colour_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxColourData data;
        data.SetColour(*wxBLACK);
        wxColourDialog dialog(this, &data);
        if (dialog.ShowModal() == wxID_OK) {
            const wxColour c = dialog.GetColourData().GetColour();
            // The button and the view each hold the colour, so both are set; Cancel changes
            // neither.
            colour_->SetColour(c);
            view_->SetColour(ToColorRef(c));
        }
        view_->EditBox()->SetFocus();
    });
    font_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // One code page serves the conversion to a wx font and back, so the face name is treated
        // alike both ways.
        const int codePage = CodePageOfCharset(view_->TextFont().charSet, SystemCodePage());
        wxFontData data;
        data.SetInitialFont(FontFromLogFont(view_->TextFont(), codePage));
        data.SetColour(FromColorRef(view_->Colour()));
        // Effects let the dialog offer the colour too, which is why OK also updates the view's
        // colour and the colour button.
        data.EnableEffects(true);
        wxFontDialog dialog(this, data);
        if (dialog.ShowModal() == wxID_OK) {
            const wxFontData& chosen = dialog.GetFontData();
            view_->SetColour(ToColorRef(chosen.GetColour()));
            view_->SetTextFont(LogFontFromFont(chosen.GetChosenFont(), view_->TextFont().charSet, codePage));
            colour_->SetColour(chosen.GetColour());
        }
        view_->FitEditBox();
        view_->EditBox()->SetFocus();
    });
    lines_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        const int selected = lines_->GetSelection();
        // No selection counts as width 1; otherwise row 4 gives 5.
        view_->SetLineWidth(selected == wxNOT_FOUND ? 1 : selected + 1);
    });
    tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        // Notebook events travel up to parent windows, so one from a control inside the tabs has
        // to be told apart. The tab index is the board's page number.
        if (e.GetEventObject() == tabs_) view_->Board().SwitchPage(e.GetSelection());
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Layout_();
        e.Skip();
    });

    handle_ = plat::ui::CreateTarget();
    plat::ui::SetTargetWindow(handle_, this);
    plat::ui::SetHandler(handle_, WM_EBSELECTTOOL, [this](plat::ui::WPARAM id, plat::ui::LPARAM) {
        SelectTool(static_cast<int>(id));
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_EBSELECTPAGE, [this](plat::ui::WPARAM page, plat::ui::LPARAM) {
        // The value is unsigned, so this one test also refuses a negative number, which arrives as
        // a huge one.
        if (page < static_cast<size_t>(kPageCount)) tabs_->ChangeSelection(page);
        return 0;
    });
    // The paste tools follow the clipboard.
    clipboardTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ClipboardTimer(); });
    clipboardTimer_.Start(1000);
    // Both paste tools start disabled until the timer finds something to paste.
    UpdatePasteTools(false, false);
    Layout_();
}

CPaintDlg::~CPaintDlg() {
    clipboardTimer_.Stop();
    // Detached and destroyed while the panel still exists, since its handlers use this.
    plat::ui::SetTargetWindow(handle_, nullptr);
    plat::ui::DestroyTarget(handle_);
}

void CPaintDlg::Layout_() {
    // Does nothing until the column, tabs and view exist.
    if (!tools_ || !tabs_ || !view_) return;
    const wxSize client = GetClientSize();
    const int buttonHeight = save_->GetSize().y;
    // The room ends where Save begins: a height of 400 with 24-pixel buttons leaves 351. This runs
    // first because it may change the width read next.
    PlaceToolColumn(client.y - 2 * buttonHeight - 1);
    const int toolWidth = tools_->GetSize().x;
    const int tabHeight = std::max(tabs_->GetBestSize().y, 30);
    // The lower limits keep the sizes positive in a very small window.
    view_->SetSize(toolWidth + 8, 0, std::max(client.x - toolWidth - 8, 10),
                   std::max(client.y - tabHeight, 10));
    tabs_->SetSize(toolWidth + 8, client.y - tabHeight, std::max(client.x - toolWidth - 8, 10), tabHeight);
    clear_->SetPosition(wxPoint(2, client.y - buttonHeight));
    save_->SetPosition(wxPoint(2, client.y - 2 * buttonHeight - 1));
    Refresh();
}

// Between the tool buttons and the font button.
constexpr int kColumnGap = 2;

void CPaintDlg::PlaceToolColumn(int room) {
    // Two tool buttons a row while the column fits above Save; a shorter page takes more a row, so that
    // font, colour and the line list never run under Save and Clear.
    auto* grid = static_cast<wxGridSizer*>(tools_->GetSizer());
    const int count = static_cast<int>(toolButtons_.size());
    const int buttonHeight = toolButtons_.begin()->second->GetBestSize().y, gap = grid->GetVGap();
    // These gaps must match the ones used for the positions at the end, or the fit test is wrong.
    const int below = kColumnGap + font_->GetSize().y + 2 + colour_->GetSize().y + 4 + lines_->GetSize().y;
    const auto height = [&](int columns) {
        // Rounds up: 12 buttons take 6 rows in 2 columns and 3 rows in 5.
        const int rows = (count + columns - 1) / columns;
        return rows * buttonHeight + (rows - 1) * gap + below;
    };
    // With 30-pixel buttons, a gap of 1 and 125 below, two columns need 310. A room of 300
    // therefore takes three columns, which need 248. The search stops at a single row even if that
    // does not fit.
    int columns = 2;
    while (columns < count && height(columns) > room) ++columns;
    if (grid->GetCols() != columns) {
        grid->SetCols(columns);
        // Drops the cached best size, so that Fit measures the new arrangement.
        tools_->InvalidateBestSize();
        grid->Fit(tools_);
        tools_->Layout();
    }
    int y = tools_->GetSize().y + kColumnGap;
    font_->SetPosition(wxPoint(2, y));
    y += font_->GetSize().y + 2;
    colour_->SetPosition(wxPoint(4, y));
    y += colour_->GetSize().y + 4;
    lines_->SetPosition(wxPoint(8, y));
}

void CPaintDlg::OnToolCommand(int id) {
    const int previous = tool_;
    // A toggle button flips itself when clicked. Setting all of them keeps exactly one down, even
    // when the active tool is clicked again.
    for (auto& [bid, button] : toolButtons_) button->SetValue(bid == id);
    // Text being typed is committed before the view learns of the new tool.
    if (previous == 32786 && id != 32786) view_->CommitText();
    // Repaints the view when the select tool is left.
    if (previous == kSelectTool && id != kSelectTool) view_->Refresh(false);
    tool_ = id;
    view_->SetTool(id - kToolOffset);
    // The picture and paste tools act as soon as they are chosen, at (0, 0); the view must already
    // have the new tool.
    if (id == 32787 || id == 32794 || id == 32795) view_->ReleaseAt(Point{0, 0});
}

void CPaintDlg::SelectTool(int id) {
    // Ids can come from messages, so unknown ones are ignored. Unlike OnToolCommand, this neither
    // commits text nor starts a picture or paste tool.
    if (toolButtons_.find(id) == toolButtons_.end()) return;
    for (auto& [bid, button] : toolButtons_) button->SetValue(bid == id);
    tool_ = id;
    view_->SetTool(id - kToolOffset);
}

void CPaintDlg::SetTexts(const DialogTexts& texts) {
    texts_ = texts;
    if (texts_.fileType.size() > 255) texts_.fileType.resize(255);
    colour_->SetCaption(texts_.colorChoice);
    font_->SetLabel(wxString::FromUTF8(texts_.fontChoice));
    clear_->SetLabel(wxString::FromUTF8(texts_.clearButton));
    save_->SetLabel(wxString::FromUTF8(texts_.saveButton));
    for (const auto& [id, button] : toolButtons_) button->SetToolTip(wxString::FromUTF8(texts_.toolTips[id]));
    // The title is applied only when the direct parent is a frame.
    if (auto* frame = dynamic_cast<wxFrame*>(GetParent())) frame->SetTitle(wxString::FromUTF8(texts_.title));
    Refresh();
    view_->EditBox()->SetFocus();
}

void CPaintDlg::UpdatePasteTools(bool hasText, bool hasBitmap) {
    toolButtons_[32794]->Enable(hasText);
    toolButtons_[32795]->Enable(hasBitmap);
    // A paste tool whose content has gone cannot stay active. The change to the select tool goes
    // through the message handler and so through SelectTool.
    if ((!hasText && tool_ == 32794) || (!hasBitmap && tool_ == 32795))
        plat::ui::PostMessage(handle_, WM_EBSELECTTOOL, kSelectTool, 0);
}

void CPaintDlg::ClipboardTimer() {
    // A hidden panel leaves the clipboard alone.
    if (!IsShownOnScreen()) return;
    ClipboardUse locker;
    if (!locker) return;  // the buttons keep their state
    UpdatePasteTools(wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT),
                     wxTheClipboard->IsSupported(wxDF_BITMAP));
}

void CPaintDlg::SaveButton() {
    const std::time_t now = std::time(nullptr);
    struct tm local;
    const bool haveTime = localtime_r(&now, &local) != nullptr;
    std::filesystem::path folder =
        wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Pictures).utf8_string();
    // With an error code, a folder that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        folder = wxStandardPaths::Get().GetUserConfigDir().utf8_string();  // the home folder
    wxFileDialog dialog(
        this, wxEmptyString, wxString::FromUTF8(folder.string()),
        wxString::FromUTF8(DefaultSaveName(view_->Board().CurrentPage(), haveTime ? &local : nullptr)),
        "Bitmap image|*.bmp|JPEG image|*.jpg|GIF image|*.gif|PNG image|*.png",
        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Filters count from 0, so JPEG is preselected. SavePath receives the index of the filter
    // finally chosen.
    dialog.SetFilterIndex(1);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = SavePath(dialog.GetPath().utf8_string(), dialog.GetFilterIndex());
    if (!view_->SaveImage(path)) {
        // Copied first, because the calls that build the message may overwrite errno.
        const int error = errno;
        plat::ui::MessageBox(Format(texts_.saveFailed, static_cast<unsigned>(error), std::strerror(error)),
                             "", plat::ui::MB_OK | plat::ui::MB_ICONERROR);
    }
}

}  // namespace scribvel
