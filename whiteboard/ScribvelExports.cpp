// The exports of libscribvel: the whiteboard window made, fed, shown and destroyed by the program. Every
// call but OnEBReceive comes on the UI thread; OnEBReceive only copies the record and posts it.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <cstring>
#include <utility>

#include "PaintDlg.h"
#include "Scribvel.h"
#include "base/IniFile.h"
#include "msg/MessageLoop.h"
#include "ui/WindowMap.h"

namespace {

using scribvel::CPaintDlg;
using scribvel::CPaintView;

// Records above this cannot come from a peer: the transport's frames are at most 32,000 bytes.
constexpr unsigned kMaxReceive = 31992;
constexpr int kHide = 0;

// The frame the whiteboard floats in: closing it only hides it; activating it brings the docked window
// forward.
class WhiteboardFrame final : public wxFrame {
public:
    explicit WhiteboardFrame(wxWindow* parent)
        : wxFrame(parent, wxID_ANY, wxString::FromUTF8(scribvel::DialogTexts{}.title), wxDefaultPosition,
                  wxSize(830, 420)) {
        SetMinSize(wxSize(500, 384));
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            if (e.CanVeto()) {
                e.Veto();
                Hide();
            } else {
                e.Skip();
            }
        });
        Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
            if (e.GetActive() && docked) {
                if (wxWindow* w = plat::ui::TargetWindow(plat::ui::Hwnd{docked}))
                    if (wxWindow* top = wxGetTopLevelParent(w); top && top != this) top->Raise();
            }
            e.Skip();
        });
    }
    uint64_t docked = 0;
};

// What the program's handle stands for. The view's message target is fixed at creation, so that
// OnEBReceive reads nothing that the UI thread changes.
struct Whiteboard {
    wxWeakRef<WhiteboardFrame> frame;
    wxWeakRef<CPaintDlg> dialog;
    plat::ui::Hwnd view;
    uint64_t docked = 0;
};

Whiteboard* Of(void* handle) {
    return static_cast<Whiteboard*>(handle);
}

}  // namespace

SCRIBVEL_API void* CreateEB(plat::ui::Hwnd parent) {
    if (!wxTheApp || !plat::ui::IsUiThread()) return nullptr;
    auto* frame = new WhiteboardFrame(plat::ui::TargetWindow(parent));
    auto* dialog = new CPaintDlg(frame);
    if (!dialog->GetHandle()) {
        frame->Destroy();
        return nullptr;
    }
    auto* board = new Whiteboard;
    board->frame = frame;
    board->dialog = dialog;
    board->view = dialog->View().Handle();
    return board;
}

SCRIBVEL_API void SetEBSendFunc(void* handle, EBSendFunc func) {
    if (Whiteboard* w = Of(handle); w && w->dialog) w->dialog->View().Board().SetSendFunc(func);
}

SCRIBVEL_API int OnEBReceive(void* handle, const char* data, unsigned len) {
    Whiteboard* w = Of(handle);
    if (!w || len > kMaxReceive || (!data && len)) return 0;
    return plat::ui::PostMessage(w->view, CPaintView::WM_EBRECEIVE, len, plat::ui::CopyPayload(data, len))
               ? 1
               : 0;
}

SCRIBVEL_API void SetEBID(void* handle, int meeting, int user) {
    if (Whiteboard* w = Of(handle); w && w->dialog) w->dialog->View().Board().SetIds(meeting, user);
}

SCRIBVEL_API void ClearEB(void* handle) {
    if (Whiteboard* w = Of(handle)) plat::ui::PostMessage(w->view, CPaintView::WM_EBCLEARALL, 0, 0);
}

SCRIBVEL_API int ShowEB(void* handle, int showCommand) {
    Whiteboard* w = Of(handle);
    if (!w || !w->dialog) return 0;
    CPaintDlg* dialog = w->dialog;
    wxWindow* shown =
        (w->frame && dialog->GetParent() == w->frame) ? static_cast<wxWindow*>(w->frame.get()) : dialog;
    const int before = shown->IsShown() ? 1 : 0;
    const bool show = showCommand != kHide;
    dialog->Show(show);
    shown->Show(show);
    if (show) shown->Raise();
    return before;
}

SCRIBVEL_API plat::ui::Hwnd GetEBHandle(void* handle) {
    Whiteboard* w = Of(handle);
    return w && w->dialog ? w->dialog->Handle() : plat::ui::Hwnd{};
}

SCRIBVEL_API void SetEBStyle(void* handle, uint64_t docked) {
    Whiteboard* w = Of(handle);
    if (!w) return;
    w->docked = docked;
    if (!w->frame) return;
    w->frame->docked = docked;
    long style = w->frame->GetWindowStyleFlag();
    const long framed =
        wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX;
    style = docked ? ((style & ~framed) | wxFRAME_TOOL_WINDOW) : ((style | framed) & ~wxFRAME_TOOL_WINDOW);
    w->frame->SetWindowStyleFlag(style);
    w->frame->Refresh();
}

SCRIBVEL_API void SetEBLang(void* handle, const char* file, const char* section) {
    Whiteboard* w = Of(handle);
    if (!w || !w->dialog) return;
    IniFile ini;
    ini.Load(file ? file : "");
    const IniSection& s = ini.GetSection(section ? section : "Scribvel");
    auto text = [&](const char* key) { return s.GetKey(key).GetValue(); };
    scribvel::DialogTexts texts = w->dialog->Texts();
    texts.colorChoice = text("ColorChoiceText");
    texts.fontChoice = text("FontChoiceText");
    texts.title = text("Title");
    texts.clearButton = text("ClearButton");
    texts.saveButton = text("SaveButton");
    texts.fileType = text("FileType");
    // Message texts keep their built-in wording where the file has none.
    auto message = [&](const char* key, std::string& into) {
        const std::string& raw = text(key);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            const bool escape = raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n';
            value.push_back(escape ? '\n' : raw[i]);
            i += escape;
        }
        if (!value.empty()) into = value;
    };
    message("SaveImageFailed", texts.saveFailed);
    message("OpenClipboardFailed", w->dialog->View().Texts().openClipboardFailed);
    // The tool buttons' tips, likewise.
    static const std::pair<int, const char*> kTipKeys[] = {
        {32796, "TipSelect"},  {32797, "TipDelete"},        {32780, "TipPencil"},
        {32781, "TipLine"},    {32783, "TipRectangle"},     {32785, "TipFilledRectangle"},
        {32782, "TipEllipse"}, {32784, "TipFilledEllipse"}, {32786, "TipText"},
        {32787, "TipPicture"}, {32794, "TipPasteText"},     {32795, "TipPastePicture"}};
    for (const auto& [id, key] : kTipKeys) message(key, texts.toolTips[id]);
    w->dialog->SetTexts(texts);
}

SCRIBVEL_API void DestroyEB(void* handle) {
    Whiteboard* w = Of(handle);
    if (!w) return;
    if (CPaintDlg* dialog = w->dialog) delete dialog;  // the view, and with it the board and its senders
    if (WhiteboardFrame* frame = w->frame) frame->Destroy();
    delete w;
}
