#pragma once
// The dialog that collects a new poll: subject, valid days, description, two to ten options and whether
// several may be chosen. Texts it hands out are wire bytes.
#include <string>
#include <vector>

#include "UiTexts.h"
#include "ui/DialogTemplate.h"

class wxListCtrl;

class CLaunchPoll final : public plat::ui::TemplateDialog {
public:
    enum : int {
        kIdSubject = 2045,
        kIdDays = 2020,
        kIdDescription = 2010,
        kIdAddOption = 2013,
        kIdDeleteOption = 2014,
        kIdMultiple = 2015,
        kIdOptions = 2016,
        kIdClearAll = 2017,
        kIdPublish = 2018,
    };
    CLaunchPoll(wxWindow* parent, const std::string& languageFile);

    // The buttons' actions.
    void AddOption();
    void DeleteOption();
    void ClearAll();
    void Publish();

    // The accepted poll, after Publish ended the dialog with OK.
    const std::string& Subject() const { return subject_; }
    const std::string& Description() const { return description_; }
    int ValidDays() const { return days_; }
    bool MultipleChoice() const { return multiple_; }
    const std::string& OptionsText() const { return optionsText_; }
    const std::vector<std::string>& Options() const { return rows_; }
    wxListCtrl* OptionList() const { return list_; }

private:
    void Box(const char* key, unsigned style);
    void Relabel();

    std::string languageFile_;
    ballot::UiTexts texts_;
    wxListCtrl* list_ = nullptr;
    std::vector<std::string> rows_;  // wire bytes, in row order
    std::string subject_, description_, optionsText_;
    int days_ = 1;
    bool multiple_ = false;
};
