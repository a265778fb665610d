/*
 * Makes the record player dialog at most once per slot, labelling it at once; the registered
 * factory gives a new slot on each call.
 */
#include "RecordPlayerSlot.h"

#include "RecordPlayDlg.h"

void RecordPlayerSlot::CreateWindow(wxWindow* mainWindow) {
    if (dialog_) return;
    dialog_ = new CRecordPlayDlg(mainWindow);
    SetLangText();
}

void RecordPlayerSlot::SetLangText() {
    // A language change before the window exists is harmless, since CreateWindow loads the texts
    // itself.
    if (dialog_) dialog_->SetLang("RecordPlay");
}

void RegisterRecordPlayerPlugin(AppPlugins& plugins) {
    plugins.recordPlayer = [] { return std::make_unique<RecordPlayerSlot>(); };
}
