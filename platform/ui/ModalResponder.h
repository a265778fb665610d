#pragma once
// Answers every modal dialog and message box of wxWidgets without showing it, for tests: the answer
// function gets the dialog and returns what ShowModal returns (wxID_NONE lets the dialog show for
// real). Keeps a log of what was asked.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "sys/Export.h"

namespace plat::ui {

class PLATFORM_API ModalResponder : public wxModalDialogHook {
public:
    struct Shown {
        std::string title;
        std::string message;  // the text of a message box; empty for other dialogs
    };
    using Answer = std::function<int(wxDialog& dialog)>;

    // Registers itself; from then on until destruction it answers every modal dialog.
    explicit ModalResponder(Answer answer);
    ~ModalResponder() override;

    std::vector<Shown> Seen();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    Answer answer_;
    std::mutex m_;
    std::vector<Shown> seen_;
};

}  // namespace plat::ui
