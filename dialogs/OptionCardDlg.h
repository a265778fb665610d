#pragma once
// COptionCardDlg: the options dialog, two tab pages over the configuration ("client.ini"). Opening it
// makes the sound file names absolute on the first run and saves once; OK writes both pages back and
// saves (once per page); Cancel writes nothing.
#include <functional>
#include <string>

#include "SeniorTab.h"

class ClientConfig;
class CGeneralTab;
class wxDialog;
class wxNotebook;
class wxWindow;

class COptionCardDlg {
public:
    static constexpr int kTemplateId = 298;
    static constexpr int IDC_TABS = 299, IDC_OK = 300, IDC_CANCEL = 301;

    COptionCardDlg(ClientConfig& config, CSeniorTab::Actions actions)
        : config_(config), actions_(std::move(actions)) {}

    // Runs the dialog modally; always 0. opened() (for tests) runs once it is showing.
    int DoModal(wxWindow* parent, const std::function<void(COptionCardDlg&)>& opened = {});
    void SetLangText();
    // The commands (public for tests).
    void OnOK();
    void OnCancel();
    void SelectTab(int tab);

    wxDialog* Window() const { return window_; }
    CGeneralTab* General() const { return general_; }
    CSeniorTab* Senior() const { return senior_; }

private:
    ClientConfig& config_;
    CSeniorTab::Actions actions_;
    wxDialog* window_ = nullptr;
    wxNotebook* tabs_ = nullptr;
    CGeneralTab* general_ = nullptr;
    CSeniorTab* senior_ = nullptr;
};
