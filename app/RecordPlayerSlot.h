#pragma once
// The record player dialog in the application's long-lived dialog slot: its window is made, hidden, by
// the main window's initialisation and shown while a replay runs.
#include "AppPlugins.h"

class CRecordPlayDlg;

class RecordPlayerSlot final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override;
    void SetLangText() override;
    // Null before the window was made.
    CRecordPlayDlg* Dialog() const { return dialog_; }

private:
    CRecordPlayDlg* dialog_ = nullptr;
};

void RegisterRecordPlayerPlugin(AppPlugins& plugins);
