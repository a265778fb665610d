#pragma once
// The e-mail dialog as the program's long-lived dialog: built at start, its window made hidden by the
// main window, relabelled with the language, opened by the send-e-mail command.
#include <string>

#include "AppPlugins.h"

void RegisterMailPlugin(AppPlugins& plugins);

// Fills the sender and recipient addresses and shows the dialog; false when dialog is not the e-mail one.
bool OpenMailDialog(IAppDialog* dialog, const std::string& from, const std::string& to);
