#pragma once
// The file-transfer window as the program's long-lived dialog: built at start, its window made hidden by
// the main window, the core's receiver of relayed file packets, relabelled with the language.
#include "AppPlugins.h"

void RegisterFileTransferPlugin(AppPlugins& plugins);
