#pragma once
// The camera dialogs in the program: the settings dialog made at start with the library's camera object
// and handed to the meeting core's executor, and the console for a participant's camera.
#include <cstdint>
#include <string>

#include "AppPlugins.h"

class CMeetingCore;
class CControlSetting;
class wxWindow;

// Runs the console modally for the user's camera: the own one carries commands out through the core at
// once, another's sends them to that user.
void RunCameraConsole(wxWindow* parent, CMeetingCore& core, uint32_t user, const std::string& name,
                      int codePage);
// The settings dialog plugged into the program (null before the application made it).
CControlSetting* TheCameraSetting();
void RegisterCameraDialogPlugins(AppPlugins& plugins);
