#pragma once
// The dialog that asks for one option text of a new poll.
#include <optional>
#include <string>

#include "UiTexts.h"
#include "ui/DialogTemplate.h"

class COptionDlg final : public plat::ui::TemplateDialog {
public:
    enum : int { kIdOption = 2023 };
    COptionDlg(wxWindow* parent, const std::string& languageFile);
    // Runs the dialog; the option as wire bytes (at most 30) when it ends with OK.
    std::optional<std::string> Ask();

private:
    ballot::UiTexts texts_;
};
