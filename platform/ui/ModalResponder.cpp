/*
 * Catches modal dialogs through a wxWidgets hook, logs their texts and lets a function answer
 * them.
 */
#include "ui/ModalResponder.h"

#include <wx/msgdlg.h>

namespace plat::ui {

ModalResponder::ModalResponder(Answer answer) : answer_(std::move(answer)) {
    Register();
}

ModalResponder::~ModalResponder() {
    Unregister();
}

std::vector<ModalResponder::Shown> ModalResponder::Seen() {
    std::lock_guard lk(m_);
    return seen_;
}

int ModalResponder::Enter(wxDialog* dialog) {
    Shown shown{dialog->GetTitle().utf8_string(), {}};
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        shown.message = box->GetMessage().utf8_string();
        shown.title = box->GetCaption().utf8_string();
    }
    {
        // The lock is released before the answer runs, so the answer function can call Seen and
        // find this dialog there.
        std::lock_guard lk(m_);
        seen_.push_back(shown);
    }
    return answer_(*dialog);
}

}  // namespace plat::ui
