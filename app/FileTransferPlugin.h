#pragma once
// The file-transfer window as the program's long-lived dialog: built at start, its window made hidden by
// the main window, the core's receiver of relayed file packets, relabelled with the language.
#include "AppPlugins.h"

void RegisterFileTransferPlugin(AppPlugins& plugins);

// Asks for a file and offers it to peer (the send-file commands); 0 when dialog is not the file-transfer
// one or nothing was offered.
int OfferFileTo(IAppDialog* dialog, uint32_t ownUser, uint32_t peerUser);
