#pragma once
// The screen broadcast, the media-file source, the bandwidth test and the traffic statistics plugged
// into the program: the core's makers for the screen source, the remote-screen view and the file-video
// encoder, and the long-lived bandwidth, traffic and file-source objects.
#include "AppPlugins.h"

void RegisterBroadcastPlugins(AppPlugins& plugins);

// Opens a new media player window for the program's file source (made top-most); null when the player
// library or its entry point is missing.
plat::ui::Hwnd PlayMediaFile();

class wxWindow;
// Runs the video quality dialog modally over the core's camera and the program's bandwidth test.
int ShowVideoQualityDialog(wxWindow* parent);
