#pragma once
// A meeting core on the test conference server with the program's list pages in a window of its own under
// the X server: the set-up the list page tests share.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>
#include <string>

#include "ConfServer.h"
#include "core/MeetingCoreFakes.h"
#include "lists/ListSelector.h"
#include "lists/PPAllUsers.h"
#include "lists/PPMeetingList.h"
#include "lists/PPUserList.h"
#include "meeting/MeetingCore.h"
#include "support/NetPeers.h"
#include "sys/Paths.h"

struct ListClient {
    CoreFakeWorld world;
    FakeUi ui{world};
    std::unique_ptr<ClientConfig> config;
    std::unique_ptr<CMeetingCore> core;
    wxFrame* frame = nullptr;
    CListSelector* selector = nullptr;
    CPPMeetingList* meetings = nullptr;
    CPPAllUsers* users = nullptr;
    CPPUserList* members = nullptr;

    // The window goes first, then the core (once the window's events are done).
    void Close() {
        if (frame) frame->Destroy();
        frame = nullptr;
    }
};

// Builds c's core on server, its window at x with the three pages, and sends its login.
inline void OpenListClient(ListClient& c, confsrv::ConfServer& server, uint32_t user, const char* name,
                           const char* password, int x) {
    MeetingCoreParts parts = FakeParts(c.world, c.ui);
    parts.pause = [](uint32_t) {};
    c.config = std::make_unique<ClientConfig>(plat::DataFolder() / (std::string("listpages-") + name));
    c.config->tcp_port = server.TcpPort();
    c.config->udp_port = server.UdpPort();
    c.core = std::make_unique<CMeetingCore>(*c.config, std::move(parts), testnet::Loopback());
    c.core->SetRunning(true);

    c.frame = new wxFrame(nullptr, wxID_ANY, name, wxPoint(x, 0), wxSize(300, 420));
    c.selector = new CListSelector(c.frame, wxSize(300, -1));
    c.selector->InitPages(*c.core);
    c.meetings = c.selector->MeetingPage();
    c.users = c.selector->AllUsersPage();
    c.members = c.selector->UserPage();
    ASSERT_EQ(c.selector->GetPageCount(), 3u);
    EXPECT_EQ(c.selector->GetPage(1), c.members) << "the meeting's users are the second tab";
    c.meetings->SetLangText();
    c.frame->Show();
    ASSERT_EQ(c.core->Login(user, password, ClientLoginDealer::MakeVersionWord("2.5", "pro")), 0);
}
