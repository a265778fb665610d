/*
 * Wraps the volume dialog's window in an IAppDialog and finds it again from the general pointer by
 * a dynamic_cast, so that null, another dialog or a window not yet made all end as a null form.
 */
#include "AudioFormPlugin.h"

#include "AudioSetForm.h"
#include "MixerControl.h"

namespace {

class AudioFormDialog final : public IAppDialog {
public:
    void CreateWindow(wxWindow* mainWindow) override {
        form_ = new CAudioSetForm(mainWindow);  // a child of the main window, hidden until asked for
    }
    void SetLangText() override {
        if (form_) form_->SetLang();
    }
    CAudioSetForm* Form() const { return form_; }

private:
    // Not owned: the main window destroys its children, so the pointer is of no use after that.
    CAudioSetForm* form_ = nullptr;
};

}  // namespace

void RegisterAudioFormPlugin(AppPlugins& plugins) {
    plugins.audioForm = [] { return std::make_unique<AudioFormDialog>(); };
}

CAudioSetForm* AudioFormOf(IAppDialog* dialog) {
    auto* audio = dynamic_cast<AudioFormDialog*>(dialog);
    return audio ? audio->Form() : nullptr;
}

void SetUpSoundCard(IAppDialog* dialog) {
    if (CAudioSetForm* form = AudioFormOf(dialog)) {
        form->LoadFromMixer();
        return;
    }
    mixer::MuteMicrophoneMonitor();
    mixer::SelectRecordSource(mixer::kMicrophone);
}

bool ShowAudioForm(IAppDialog* dialog) {
    CAudioSetForm* form = AudioFormOf(dialog);
    if (!form) return false;
    form->Show();
    form->Raise();
    return true;
}
