#pragma once
// The volume dialog as the program's long-lived dialog: its window made hidden by the main window,
// relabelled with the language, shown by the audio command, and its sliders set from the sound card when
// the start finds a sound output.
#include "AppPlugins.h"

class CAudioSetForm;

void RegisterAudioFormPlugin(AppPlugins& plugins);

// The sound card at start: the microphone is not heard on the speakers and is the recording source, and
// the volume dialog's three sliders show the card's master, wave-out and microphone volumes. Without the
// volume dialog (dialog null or another one) only the first two happen.
void SetUpSoundCard(IAppDialog* dialog);

// Shows the volume dialog; false when dialog is not the volume dialog or has no window yet.
bool ShowAudioForm(IAppDialog* dialog);
// The volume dialog's window, null before CreateWindow or for another dialog.
CAudioSetForm* AudioFormOf(IAppDialog* dialog);
