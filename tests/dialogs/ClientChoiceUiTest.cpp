// The server choice under the X server with a fake directory on a loopback port: replies fill the list on
// the UI thread, a re-announced server moves to the end, a double click posts the server of the row
// clicked to the login dialog, and with no server known the list says so and a double click only hides.
#include <gtest/gtest.h>
#include <wx/listbox.h>

#include <cstring>

#include "ClientChoiceDlg.h"
#include "UiTestSupport.h"
#include "base/LangText.h"
#include "net/Socket.h"
#include "support/RecordingTarget.h"
#include "ui/DlgItems.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Reply(const std::vector<std::pair<std::string, std::string>>& servers) {
    Bytes r{0xA0, 0x5F, 0x0C, 0x00, static_cast<uint8_t>(servers.size())};
    for (const auto& [address, name] : servers) {
        Bytes e(kServerEntrySize, 0);
        const uint32_t a = plat::net::ParseIPv4(address.c_str());
        std::memcpy(e.data(), &a, 4);
        e[4] = 0xD0;
        e[5] = 0x07;
        std::memcpy(e.data() + 8, name.c_str(), name.size());
        r.insert(r.end(), e.begin(), e.end());
    }
    return r;
}

class Directory {
public:
    Directory() {
        fd_ = plat::net::NewUdpSocket();
        plat::net::BindIPv4(fd_, plat::net::ParseIPv4("127.0.0.1"), 0);
        uint32_t a = 0;
        plat::net::LocalAddress(fd_, &a, &portNet_);
    }
    ~Directory() { plat::net::CloseSocket(fd_); }
    uint16_t Port() const { return plat::net::NetToHost16(portNet_); }
    // Waits for the request and answers it.
    bool Answer(const Bytes& reply) {
        uint8_t buffer[64];
        uint32_t from = 0;
        uint16_t fromPort = 0;
        if (plat::net::ReceiveDatagram(fd_, buffer, sizeof buffer, &from, &fromPort, 2000) != 8) return false;
        return plat::net::SendDatagram(fd_, reply.data(), reply.size(), from, fromPort) ==
               static_cast<int>(reply.size());
    }

private:
    int fd_ = -1;
    uint16_t portNet_ = 0;
};

std::vector<std::string> Rows(wxListBox& list) {
    std::vector<std::string> rows;
    for (unsigned i = 0; i < list.GetCount(); ++i) rows.push_back(list.GetString(i).utf8_string());
    return rows;
}

TEST(ClientChoice, RepliesFillTheListAndADoubleClickPostsTheRowsServer) {
    ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
    plat::ui::RecordingTarget login;
    Directory directory;
    CClientChoiceDlg choice;
    choice.Create();
    choice.SetServer("127.0.0.1", directory.Port());
    choice.SetLoginTarget(login.Handle());
    auto* list =
        dynamic_cast<wxListBox*>(plat::ui::GetDlgItem(choice.Window(), CClientChoiceDlg::IDC_SERVERS));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(choice.Window()->IsShown());

    // No server yet and a reply with none: the list says so; a double click there only hides.
    ASSERT_TRUE(choice.Query(2001));
    ASSERT_TRUE(directory.Answer(Bytes{0xA0, 0x5F, 0x0C, 0x00, 0}));
    ASSERT_TRUE(uitest::RunUiUntil([&] { return list->GetCount() == 1; }));
    EXPECT_TRUE(choice.Window()->IsShown());
    EXPECT_EQ(Rows(*list), std::vector<std::string>{GetLangText("others", "ConnectToServerFailed")});
    list->SetSelection(0);
    choice.OnDblclkServer();
    EXPECT_FALSE(choice.Window()->IsShown());

    ASSERT_TRUE(choice.Query(2001));
    ASSERT_TRUE(directory.Answer(Reply({{"10.0.0.5", "alpha"}, {"10.0.0.6", "beta"}})));
    ASSERT_TRUE(uitest::RunUiUntil([&] { return list->GetCount() == 2; }));
    ASSERT_TRUE(choice.Query(2001));
    ASSERT_TRUE(directory.Answer(Reply({{"10.0.0.5", "alpha again"}})));
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Rows(*list).back() == "alpha again"; }));
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"beta", "alpha again"}));

    list->SetSelection(1);
    choice.OnDblclkServer();
    EXPECT_FALSE(choice.Window()->IsShown());
    const auto posted = login.RecordsOf(WM_CONNECTSERVER);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, plat::net::ParseIPv4("10.0.0.5"));
    EXPECT_EQ(posted[0].lParam, 2000);
}

}  // namespace
