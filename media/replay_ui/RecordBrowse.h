#pragma once
// CRecordBrowse: the options of a new recording: the record file (a folder chosen by the user and a name
// made from the meeting's title and the time) and whether it is cut into files of some minutes each.
#include <cstdint>
#include <string>

#include "RecordNames.h"
#include "ui/DialogTemplate.h"

class CRecordBrowse : public plat::ui::TemplateDialog {
public:
    static constexpr int kTemplateId = 619;
    enum : int {
        IDC_FILELABEL = 2158,
        IDC_ONEFILE = 2159,
        IDC_SEVERAL = 2160,
        IDC_PATH = 2161,
        IDC_MINUTES = 2162,
        IDC_INTRO_A = 2163,
        IDC_INTRO_B = 2164,
        IDC_BROWSE = 2165,
    };

    // title: the main window's title, the start of the proposed name.
    CRecordBrowse(wxWindow* parent, RecordOptions& options, const std::string& title);
    // The folder records go to while the program runs (the user's home folder at first), with its '/'.
    static std::string& RecordFolder();
    // A folder picked with Browse: it becomes the record folder.
    void TakeFolder(const std::string& folder);
    // OK: the options from the dialog; then the dialog ends with IDOK.
    void OnOK();
    const std::string& ProposedName() const { return name_; }

private:
    void ShowPath();
    RecordOptions& options_;
    std::string name_;
};
