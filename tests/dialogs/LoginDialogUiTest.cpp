// The login dialog under the X server, against the test conference server: a login that succeeds closes
// the dialog and the core's message view says so; a refused login shows the reason and asks for the
// program's exit; a connection that fails shows its box and gives the inputs back; an id below 2000 is
// refused before anything is sent. The dialog's window is grabbed into a PNG and its pixels checked.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AnsweredBoxes.h"
#include "ClientChoiceDlg.h"
#include "ConfServer.h"
#include "LoginDialog.h"
#include "ProxySetDlg.h"
#include "UiTestSupport.h"
#include "base/LangText.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"
#include "net/Socket.h"
#include "protocol/LoginPacket.h"
#include "sys/Paths.h"
#include "ui/DlgItems.h"

namespace {

using D = CLoginDialog;

class LinesView : public IEdit {
public:
    int GetLineCount() override { return static_cast<int>(Lines().size()); }
    int Clear() override { return 0; }
    void AddLine(std::string_view text) override {
        std::lock_guard lock(m_);
        lines_.emplace_back(text);
    }
    void AddLineW(std::wstring_view) override {}
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_);
        return lines_;
    }

private:
    std::mutex m_;
    std::vector<std::string> lines_;
};

// Every box shown, answered with OK at once.
using Boxes = uitest::AnsweredBoxes;

std::string BoxText(const char* key) {
    return GetLangText("MessageBoxInfo", key);
}

class LoginDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers("2001:demo:secret\n", {}, nullptr, &error);
        ASSERT_TRUE(server_) << error;
    }

    // A core, a dialog and its companions on a configuration that names the server's ports.
    struct Rig {
        explicit Rig(uint16_t tcpPort, uint16_t udpPort)
            : config(plat::DataFolder()), login(config), proxy(config) {
            config.tcp_port = tcpPort;
            config.udp_port = udpPort;
            config.server = {"127.0.0.1", "", "", "", "", "", "", ""};
            config.auto_login = 0;
            config.auto_id = 0;
            config.userid = 2001;
            proxy.Create();
            choice.Create();
            login.Attach(&choice, &proxy);
            MeetingCoreParts parts;
            parts.loginDialog = login.Handle();
            parts.login = &login;
            parts.infoView = &view;
            parts.exitProgram = [this](int code) { exitCode = code; };
            core = std::make_unique<CMeetingCore>(config, std::move(parts));
            login.SetCore(core.get());
        }
        ~Rig() { core.reset(); }
        ClientConfig config;
        CLoginDialog login;
        CProxySetDlg proxy;
        CClientChoiceDlg choice;
        LinesView view;
        std::atomic<int> exitCode{0};
        std::unique_ptr<CMeetingCore> core;
    };

    // Runs the dialog: once it is open, fill() types into it and presses the login button; then, until
    // done() holds (or 10 s pass), the dialog stays open; then it is cancelled if still open.
    void Run(Rig& rig, const std::function<void(wxWindow&)>& fill, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!rig.login.Window()) return;
            if (done() || std::chrono::steady_clock::now() > deadline) rig.login.OnCancel();
        });
        wxTheApp->CallAfter([&] {
            fill(*rig.login.Window());
            rig.login.OnLogin();
            poll.Start(10);
        });
        EXPECT_EQ(rig.login.DoModal(), 0);
        poll.Stop();
        EXPECT_EQ(rig.login.Window(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the dialog was left open";
    }

    std::unique_ptr<confsrv::ConfServer> server_;
    Boxes boxes_;
};

TEST_F(LoginDialogTest, ALoginThatSucceedsClosesTheDialog) {
    Rig rig(server_->TcpPort(), server_->UdpPort());
    wxImage shot;
    wxRect labels, button;
    Run(
        rig,
        [&](wxWindow& w) {
            plat::ui::SetDlgItemText(&w, D::IDC_PASSWORD, "secret");
            w.Update();
            shot = uitest::GrabClientArea(w);
            labels = plat::ui::GetDlgItem(&w, D::IDS_USERID)->GetRect();
            button = plat::ui::GetDlgItem(&w, D::IDC_LOGIN)->GetRect();
        },
        [&] { return false; });
    EXPECT_TRUE(server_->Traffic().WaitFor(
        [](const auto& events) {
            for (const auto& e : events)
                if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.Code() == 2001) return true;
            return false;
        },
        std::chrono::seconds(5)));
    EXPECT_TRUE(boxes_.Texts().empty());
    EXPECT_EQ(rig.config.server[0], "127.0.0.1");
    EXPECT_EQ(rig.config.userid, 2001u);
    EXPECT_TRUE(rig.config.pwd.empty()) << "the password is kept only with automatic login";
    const auto lines = rig.view.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), GetLangFormat("OnLine")), lines.end());

    ASSERT_TRUE(shot.IsOk());
    const auto file = plat::DataFolder() / "login-dialog.png";
    ASSERT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(uitest::DarkPixels(shot, labels), 10) << "the user id label is drawn";
    EXPECT_GT(uitest::DarkPixels(shot, button), 10) << "the login button's label is drawn";
    // Between the password row and the buttons the dialog is plain background.
    const wxRect gap(labels.x, button.y - 4, labels.width, 3);
    EXPECT_EQ(uitest::DarkPixels(shot, gap), 0);
}

// Automatic login runs once in a process: a dialog shown again (after a log-out, say) waits for the user.
TEST_F(LoginDialogTest, AutomaticLoginHappensOnlyTheFirstTimeTheDialogShows) {
    if (CLoginDialog::AutoLoginCount() != 0)
        GTEST_SKIP() << "this process has logged in automatically already";
    auto logins = [&] {
        int n = 0;
        for (const auto& e : server_->Traffic().Snapshot())
            if (e.dir == confsrv::TrafficEvent::Dir::kToClient && e.Code() == 2001) ++n;
        return n;
    };
    // Shows the dialog with automatic login on; true when it closed by itself within the time given
    // (else it is cancelled).
    auto show = [](Rig& rig, std::chrono::milliseconds open) {
        rig.config.auto_login = 1;
        rig.config.pwd = "secret";
        const auto deadline = std::chrono::steady_clock::now() + open;
        bool cancelled = false;
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (rig.login.Window() && std::chrono::steady_clock::now() > deadline) {
                cancelled = true;
                rig.login.OnCancel();
            }
        });
        poll.Start(10);
        EXPECT_EQ(rig.login.DoModal(), 0);
        poll.Stop();
        return !cancelled;
    };
    {
        Rig rig(server_->TcpPort(), server_->UdpPort());
        EXPECT_TRUE(show(rig, std::chrono::seconds(10))) << "the first showing logs in by itself";
        EXPECT_EQ(CLoginDialog::AutoLoginCount(), 1);
        EXPECT_TRUE(uitest::RunUiUntil([&] { return logins() == 1; }));
    }
    {
        Rig rig(server_->TcpPort(), server_->UdpPort());
        EXPECT_FALSE(show(rig, std::chrono::milliseconds(1500))) << "the second showing waits for the user";
        EXPECT_EQ(CLoginDialog::AutoLoginCount(), 1);
        EXPECT_EQ(logins(), 1);
    }
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(LoginDialogTest, ARefusedLoginShowsTheReasonAndEndsTheProgram) {
    Rig rig(server_->TcpPort(), server_->UdpPort());
    Run(
        rig, [](wxWindow& w) { plat::ui::SetDlgItemText(&w, D::IDC_PASSWORD, "wrong"); },
        [&] { return rig.exitCode.load() != 0; });
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{BoxText("LoginFailPWDErr")});
    EXPECT_EQ(rig.exitCode.load(), -1);
}

TEST_F(LoginDialogTest, AFailedConnectionShowsItsBoxAndGivesTheInputsBack) {
    // A port nobody listens on.
    const int fd = plat::net::NewTcpSocket();
    ASSERT_EQ(plat::net::BindIPv4(fd, plat::net::ParseIPv4("127.0.0.1"), 0), 0);
    uint32_t address = 0;
    uint16_t portNet = 0;
    plat::net::LocalAddress(fd, &address, &portNet);
    plat::net::CloseSocket(fd);

    Rig rig(plat::net::NetToHost16(portNet), server_->UdpPort());
    bool enabledAgain = false;
    Run(
        rig, [](wxWindow& w) { plat::ui::SetDlgItemText(&w, D::IDC_PASSWORD, "secret"); },
        [&] {
            if (boxes_.Texts().empty()) return false;
            enabledAgain = plat::ui::GetDlgItem(rig.login.Window(), D::IDC_LOGIN)->IsEnabled();
            return enabledAgain;
        });
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{BoxText("ErrLoginFailed")});
    EXPECT_TRUE(enabledAgain);
    EXPECT_EQ(rig.exitCode.load(), 0);
}

TEST_F(LoginDialogTest, AServerChosenFromTheDirectoryIsAddedAndSelected) {
    Rig rig(server_->TcpPort(), server_->UdpPort());
    std::string chosen;
    wxTheApp->CallAfter([&] {
        plat::ui::PostMessage(rig.login.Handle(), WM_CONNECTSERVER, plat::net::ParseIPv4("10.0.0.5"), 2000);
        wxTheApp->CallAfter([&] {
            chosen = plat::ui::GetDlgItemText(rig.login.Window(), D::IDC_SERVER);
            rig.login.OnCancel();
        });
    });
    EXPECT_EQ(rig.login.DoModal(), 0);
    EXPECT_EQ(chosen, "10.0.0.5");
    EXPECT_EQ(rig.config.server[0], "127.0.0.1") << "not used for a login, so not kept";
}

TEST_F(LoginDialogTest, AnIdBelow2000IsRefusedBeforeAnythingIsSent) {
    Rig rig(server_->TcpPort(), server_->UdpPort());
    rig.config.server = {"old", "", "", "", "", "", "", ""};
    Run(
        rig, [](wxWindow& w) { plat::ui::SetDlgItemText(&w, D::IDC_USERID, "1999"); },
        [&] { return !boxes_.Texts().empty(); });
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{BoxText("ValideInput")});
    EXPECT_EQ(rig.config.server[0], "old") << "nothing is saved";
    EXPECT_EQ(server_->OpenConnections(), 0u);
}

}  // namespace
