// The main window's side of desktop sharing: the dialogue object over the core and the screen-sharing
// server, button 2067, and command 32842.
#include <wx/button.h>

#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "ProgramTools.h"
#include "RemoteControl.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCore.h"

void CParlevoDlg::CreateRemoteControl() {
    RemoteControl::Parts parts;
    parts.dealer = app_.core.get();
    parts.server = app_.scrServer ? app_.scrServer->Server() : nullptr;
    ClientConfig* config = &app_.Config();
    // The address is read from the settings at each call, so a later change of server or port is
    // picked up. Only the first server entry is used.
    parts.conferenceServer = [config] { return std::make_pair(config->server[0], int(config->tcp_port)); };
    parts.viewerProgram = (ProgramTools::ProgramFolder() / "viewer").string();
    parts.setButtonLabel = [this](const std::string& utf8) {
        // remoteControl_ is the button, while remote_ is the object that runs the dialogue; the
        // callback touches only the button.
        remoteControl_->SetLabel(wxString::FromUTF8(utf8));
    };
    parts.owner = handle_;
    remote_ = std::make_unique<RemoteControl>(std::move(parts));
    remote_->Install(handle_);
    remoteControl_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { remote_->OnRemoteControl(); });
}

void CParlevoDlg::RequestScreenView(uint32_t user) {
    // Outside a meeting, or before CreateRemoteControl has run, the request is dropped silently.
    if (remote_ && app_.core && app_.core->MeetingState().GetMeetingId() != 0)
        remote_->RequestScreenView(user);
}
