#include "ui/WxPump.h"

#include <map>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "msg/MessageBox.h"
#include "msg/MessageLoop.h"
#include "msg/MessageRegistry.h"

namespace plat::ui {
namespace {

class WxPump final : public MessagePump {
public:
    bool Post(std::function<void()> task) override {
        wxAppConsole* app = wxAppConsole::GetInstance();
        if (!app) return false;
        app->CallAfter(std::move(task));  // thread-safe: queued as a pending event of the application
        return true;
    }
};

long ButtonFlags(unsigned style) {
    switch (style & 0x0F) {
        case MB_OKCANCEL:
            return wxOK | wxCANCEL;
        case MB_YESNO:
            return wxYES_NO;
        case MB_YESNOCANCEL:
            return wxYES_NO | wxCANCEL;
        default:
            return wxOK;
    }
}

long IconFlags(unsigned style) {
    switch (style & 0xF0) {
        case MB_ICONERROR:
            return wxICON_ERROR;
        case MB_ICONQUESTION:
            return wxICON_QUESTION;
        case MB_ICONWARNING:
            return wxICON_WARNING;
        case MB_ICONINFORMATION:
            return wxICON_INFORMATION;
        default:
            return wxICON_NONE;
    }
}

// The button id for what the dialog returned; a box closed without a button counts as its cancel
// button, or as its only button.
int ButtonResult(int wxId, unsigned style) {
    switch (wxId) {
        case wxID_OK:
            return IDOK;
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        default:
            return UnattendedAnswer(style);
    }
}

}  // namespace

void InstallWxUiPump() {
    auto loop = std::make_shared<MessageLoop>(std::make_unique<WxPump>());
    loop->BindToCurrentThread();
    if (auto previous = SetUiLoop(std::move(loop))) previous->Close();
}

void UninstallWxUiPump() {
    if (auto loop = SetUiLoop(nullptr)) loop->Close();
}

namespace {
// Owner windows by target; touched on the UI thread only.
std::map<uint64_t, wxWindow*>& OwnerWindows() {
    static std::map<uint64_t, wxWindow*> windows;
    return windows;
}
}  // namespace

void SetOwnerWindow(Hwnd target, wxWindow* window) {
    if (window) {
        OwnerWindows()[target.value] = window;
    } else {
        OwnerWindows().erase(target.value);
    }
}

int ShowWxMessageBox(const std::string& text, const std::string& caption, unsigned style, wxWindow* owner) {
    wxMessageDialog dialog(owner, wxString::FromUTF8(text), wxString::FromUTF8(caption),
                           ButtonFlags(style) | IconFlags(style));
    return ButtonResult(dialog.ShowModal(), style);
}

void InstallWxMessageBoxes() {
    SetMessageBoxPresenter([](const std::string& text, const std::string& caption, unsigned style) {
        // A call that could not reach the UI thread answers as an unattended box would.
        int result = UnattendedAnswer(style);
        const Hwnd owner = MessageBoxOwner();
        RunOnUiThread(
            [&] {
                auto it = OwnerWindows().find(owner.value);
                wxWindow* window = it == OwnerWindows().end() ? nullptr : it->second;
                if (window && !window->IsShown()) window = nullptr;
                result = ShowWxMessageBox(text, caption, style, window);
            },
            true);
        return result;
    });
}

}  // namespace plat::ui
