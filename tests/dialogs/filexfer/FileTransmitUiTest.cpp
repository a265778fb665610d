// The file-transfer window and engine of two clients (alice, bob) logged in to the test conference
// server, with a third (carol) that speaks the relay by hand: a file with its progress rows, a refusal,
// a transfer cancelled from its row, a hostile offered name, the window's hiding and relabelling, and a
// screenshot of the window.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <atomic>
#include <cstdlib>

#include "ConfServer.h"
#include "FileTransmit.h"
#include "FileXferHarness.h"
#include "UiTestSupport.h"
#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "core/RecordingClient.h"
#include "msg/MessageBox.h"
#include "support/NetPeers.h"

namespace {

using namespace xfertest;

constexpr char kUsers[] = "1001:alice:secret1\n1002:bob:pw2\n1003:carol:pw3\n";
const uint32_t kVersion = ClientLoginDealer::MakeVersionWord("2.5", "pro");

// A logged-in client whose file packets go to its transfer window.
class Client final : public RecordingClient {
public:
    using RecordingClient::RecordingClient;
    std::atomic<filexfer::CFileCtrl*> engine{nullptr};
    void OnUserMessage(uint32_t from, const uint8_t* data, uint32_t length) override {
        if (auto* e = engine.load(); e && length && data[0] == 0) e->OnRecv(data, length, from);
    }
};

// The window with the file choosers answered by the test.
class TestWindow final : public CFileTransmit {
public:
    TestWindow(Client& client, fs::path downloads)
        : CFileTransmit(
              [&client](uint32_t u, const uint8_t* d, uint32_t n) { return client.SendToUser(u, d, n); },
              false),
          downloads_(std::move(downloads)) {
        client.engine = this;
    }
    std::string saveAs;  // empty: the save dialog is cancelled
    std::vector<std::string> asked;

protected:
    std::string ChooseSavePath(const std::string& name) override {
        asked.push_back(name);
        return saveAs.empty() ? std::string() : (downloads_ / saveAs).string();
    }

private:
    fs::path downloads_;
};

class FileTransmitUi : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("PARLEVO_RES", PARLEVO_SOURCE_DIR "/res", 1);
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        root_ = fs::temp_directory_path() / ("filexfer-ui-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "in");
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers(kUsers, {}, &serverClock_, &error);
        ASSERT_TRUE(server_) << error;
        for (auto [id, pw] : {std::pair{1001u, "secret1"}, {1002u, "pw2"}, {1003u, "pw3"}}) {
            clients_.push_back(std::make_unique<Client>(testnet::Loopback(), server_->TcpPort(),
                                                        server_->UdpPort(), &clock_));
            ASSERT_EQ(clients_.back()->Login(id, pw, kVersion), 0);
            ASSERT_TRUE(clients_.back()->log.WaitFor("OnLoginResultUI 1 0"));
        }
        alice_ = std::make_unique<TestWindow>(*clients_[0], root_ / "in");
        bob_ = std::make_unique<TestWindow>(*clients_[1], root_ / "in");
        for (TestWindow* w : {alice_.get(), bob_.get()}) {
            w->CreateWindow(nullptr);
            w->SetLangText();
        }
        plat::ui::SetMessageBoxPresenter(
            [this](const std::string& text, const std::string& caption, unsigned) {
                boxes_.push_back(caption + ": " + text);
                return answer_;
            });
    }
    void TearDown() override {
        plat::ui::SetMessageBoxPresenter(nullptr);
        for (auto& c : clients_) c->engine = nullptr;
        alice_.reset();
        bob_.reset();
        clients_.clear();
        server_.reset();
        fs::remove_all(root_);
    }
    // Seconds of both engines, fast, with the UI served between them, until done() holds.
    bool Seconds(const std::function<bool()>& done, int limit = 600) {
        for (int s = 0; s < limit; ++s) {
            alice_->OnTimer();
            bob_->OnTimer();
            uitest::RunUiUntil([] { return false; }, 15);
            if (done()) return true;
        }
        return false;
    }
    static std::vector<std::string> Row(TestWindow& w, long row) {
        std::vector<std::string> cells;
        for (int c = 0; c < CFileTransmit::kColumns; ++c)
            cells.push_back(w.List()->Model().CellDisplayText(int(row), c, 65001));
        return cells;
    }
    static long Rows(TestWindow& w) { return w.List()->GetItemCount(); }

    fs::path root_;
    plat::ManualClock clock_, serverClock_;
    std::unique_ptr<confsrv::ConfServer> server_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::unique_ptr<TestWindow> alice_, bob_;
    std::vector<std::string> boxes_;
    int answer_ = plat::ui::IDYES;
};

TEST_F(FileTransmitUi, AFileGoesThroughTheServerWithItsProgressInBothWindows) {
    const Bytes content = Pattern(700 * 1024 + 5, 11);
    const fs::path source = root_ / "report.bin";
    WriteFile(source, content);
    bob_->saveAs = "saved.bin";
    ASSERT_EQ(alice_->SendFile(1001, 1002, source.string()), 1);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Rows(*alice_) == 1; }));
    EXPECT_TRUE(alice_->Window()->IsShown());  // an outgoing offer shows the window at once
    // Bob may have accepted already, which makes the state "Running".
    std::vector<std::string> row = Row(*alice_, 0);
    EXPECT_TRUE(row[6] == "Start" || row[6] == "Running") << row[6];
    row.pop_back();
    EXPECT_EQ(row, (std::vector<std::string>{"1002", source.string(), "716805Bytes", "0%", "0KB", "Send"}));
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Rows(*bob_) == 1; }));
    EXPECT_EQ(boxes_, std::vector<std::string>{"User 1001 offers you a file. Accept it?: report.bin"});
    EXPECT_EQ(bob_->asked, std::vector<std::string>{"report.bin"});
    EXPECT_TRUE(bob_->Window()->IsShown());  // an accepted offer shows it when the transfer starts

    // Half way: both rows show a percent between 0 and 100 and the state "Running".
    ASSERT_TRUE(Seconds([&] {
        const std::string p = Row(*bob_, 0)[3];
        return p != "0%" && p != "-1%" && std::atoi(p.c_str()) >= 30;
    }));
    EXPECT_EQ(Row(*bob_, 0)[6], "Running");
    EXPECT_EQ(Row(*bob_, 0)[5], "Receive");
    EXPECT_NE(Row(*alice_, 0)[4], "0KB");

    // The screenshot while it runs.
    alice_->Window()->Raise();
    uitest::RunUiUntil([] { return false; }, 300);
    const wxImage shot = uitest::GrabClientArea(*alice_->Window());
    const char* out = std::getenv("FILEXFER_SCREENSHOT");
    if (out) shot.SaveFile(out, wxBITMAP_TYPE_PNG);
    EXPECT_GT(uitest::DarkPixels(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())), 200);

    ASSERT_TRUE(Seconds([&] { return Row(*alice_, 0)[6] == "Done" && Row(*bob_, 0)[6] == "Done"; }));
    EXPECT_TRUE(ReadFile(root_ / "in" / "saved.bin") == content);
    EXPECT_EQ(Row(*bob_, 0)[3], "100%");
    EXPECT_EQ(alice_->List()->GetItemData(0), 0u);  // an ended row carries no transfer

    // The language switch relabels the title, the headings and the rows, and the offer title.
    ASSERT_EQ(LoadLanguageFile("lang_cn.ini"), 0);
    alice_->SetLangText();
    EXPECT_EQ(alice_->Window()->GetTitle().utf8_string(), "文件传输");
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    alice_->List()->GetColumn(6, heading);
    EXPECT_EQ(heading.GetText().utf8_string(), "传输状态");
    EXPECT_EQ(Row(*alice_, 0)[5], "发送");
    EXPECT_EQ(Row(*alice_, 0)[6], "完成");
    EXPECT_EQ(alice_->OfferTitle(1002), "用户1002发来文件，是否接收？");

    // Closing hides the window; it lives on.
    alice_->Window()->Close();
    uitest::RunUiUntil([] { return false; }, 50);
    EXPECT_FALSE(alice_->Window()->IsShown());
    EXPECT_EQ(Rows(*alice_), 1);
}

TEST_F(FileTransmitUi, RefusedAndCancelledTransfersShowInTheirRows) {
    WriteFile(root_ / "a.bin", Pattern(200 * 1024, 1));
    answer_ = plat::ui::IDNO;
    ASSERT_EQ(alice_->SendFile(1001, 1002, (root_ / "a.bin").string()), 1);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Rows(*alice_) == 1 && Row(*alice_, 0)[6] == "Refused"; }));
    EXPECT_EQ(Rows(*bob_), 0);

    // Accepted, then deleted from bob's list while it runs: alice sees the interruption.
    answer_ = plat::ui::IDYES;
    bob_->saveAs = "a.bin";
    ASSERT_EQ(alice_->SendFile(1001, 1002, (root_ / "a.bin").string()), 1);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Rows(*bob_) == 1; }));
    ASSERT_TRUE(Seconds([&] { return Row(*bob_, 0)[6] == "Running"; }));
    bob_->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent command(wxEVT_MENU, CFileTransmit::kDeleteTransfer);
    bob_->Window()->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(Rows(*bob_), 0);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Row(*alice_, 1)[6] == "Interrupted"; }));
    // Deleting an ended row cancels nothing: the first row goes, the second keeps its state.
    alice_->List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    alice_->DeleteSelectedTransfer();
    ASSERT_EQ(Rows(*alice_), 1);
    EXPECT_EQ(Row(*alice_, 0)[6], "Interrupted");
}

TEST_F(FileTransmitUi, AHostileNameFromAThirdClientIsSavedOnlyUnderItsPlainName) {
    // Carol offers a path; bob is asked about the plain name and saves it in his folder.
    const std::string name = "../../../tmp/evil.sh";
    Bytes payload(name.begin(), name.end());
    payload.push_back(0);
    const Bytes offer =
        filexfer::BuildFilePacket({filexfer::FilePacketType::kOffer, 9, 0, 1003, 1002, 0, 1, 4},
                                  payload.data(), uint32_t(payload.size()));
    bob_->saveAs = "evil.sh";
    ASSERT_TRUE(clients_[2]->SendToUser(1002, offer.data(), uint32_t(offer.size())));
    ASSERT_TRUE(uitest::RunUiUntil([&] { return Rows(*bob_) == 1; }));
    EXPECT_EQ(bob_->asked, std::vector<std::string>{"evil.sh"});
    // Blocks sent by alice for carol's transfer are not written.
    const Bytes block =
        filexfer::BuildFilePacket({filexfer::FilePacketType::kBlock, 9, 1, 1001, 1002, 0, 1, 0},
                                  reinterpret_cast<const uint8_t*>("EVIL"), 4);
    ASSERT_TRUE(clients_[0]->SendToUser(1002, block.data(), uint32_t(block.size())));
    const Bytes claimed =
        filexfer::BuildFilePacket({filexfer::FilePacketType::kBlock, 9, 1, 1003, 1002, 0, 1, 0},
                                  reinterpret_cast<const uint8_t*>("EVIL"), 4);
    ASSERT_TRUE(clients_[0]->SendToUser(1002, claimed.data(), uint32_t(claimed.size())));
    // Carol's own block is.
    const Bytes good =
        filexfer::BuildFilePacket({filexfer::FilePacketType::kBlock, 9, 1, 1003, 1002, 0, 1, 0},
                                  reinterpret_cast<const uint8_t*>("ok!\n"), 4);
    ASSERT_TRUE(clients_[2]->SendToUser(1002, good.data(), uint32_t(good.size())));
    ASSERT_TRUE(Seconds([&] { return Row(*bob_, 0)[6] == "Done"; }, 100));
    EXPECT_EQ(ReadFile(root_ / "in" / "evil.sh"), (Bytes{'o', 'k', '!', '\n'}));
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_))
        files.push_back(fs::relative(e.path(), root_));
    EXPECT_EQ(files, (std::vector<std::string>{"in", "in/evil.sh"}));
}

TEST(FileTransmitWindow, GoesWithItsParentWhileTheEngineLivesOn) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    int relayed = 0;
    auto transmit = std::make_unique<CFileTransmit>(
        [&](uint32_t, const uint8_t*, uint32_t) { return ++relayed > 0; }, false);
    transmit->CreateWindow(frame);
    ASSERT_NE(transmit->Window(), nullptr);
    frame->Destroy();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return transmit->Window() == nullptr; }));
    EXPECT_EQ(transmit->List(), nullptr);
    // Its notices change nothing now; the transfer still goes out, and is cancelled when the engine goes.
    const fs::path file = fs::temp_directory_path() / ("filexfer-orphan-" + std::to_string(::getpid()));
    WriteFile(file, Pattern(10, 1));
    EXPECT_EQ(transmit->SendFile(1001, 1002, file.string()), 1);
    uitest::RunUiUntil([] { return false; }, 50);
    transmit.reset();
    EXPECT_EQ(relayed, 2);  // the offer and the cancel
    fs::remove(file);
}

}  // namespace
