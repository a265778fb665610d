// The whiteboard library as the program loads it: opened by the real tool binding beside a second board
// made through the same exports, the two joined through the program's send callback and its receive
// hand-off, once in a loop in this process and once as two clients in a meeting of the test conference
// server. Shapes drawn with real pointer input, a typed text, a pasted picture and a page
// switch on one board appear on the other: both views, grabbed from the X server, are equal. Then the
// exports' own rules: refused lengths, show and hide, closing hides, language texts, styles, and
// destroying a board while its picture is being sent.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "ConfServer.h"
#include "TestClient.h"
#include "ToolBinding.h"
#include "UiTestSupport.h"
#include "sys/Paths.h"
#include "sys/RegistryStore.h"
#include "ui/WindowMap.h"

namespace {

namespace fs = std::filesystem;
using plat::ui::Hwnd;

// The binding's side of the meeting: whiteboard data of its meeting goes to forward.
class BoardPort final : public ToolSendPort, public ToolCommandPort {
public:
    int SendMeetingData(uint32_t subType, uint32_t, uint32_t m, uint32_t length, const void* data) override {
        if (subType != kWhiteboardData || m != meeting) return -1;
        ++sent;
        if (forward) forward(static_cast<const char*>(data), length);
        return 0;
    }
    uint32_t OwnUserId() const override { return user; }
    uint32_t MeetingId() const override { return meeting; }
    uint32_t SavedUserId() const override { return user; }
    uint32_t MainUserId() const override { return user; }
    int32_t MeetingMode() const override { return 0; }
    int SendFloorCommand(const void*, int) override { return 0; }
    int Send1061(uint32_t, uint32_t) override { return 0; }

    uint32_t user = 1;
    uint32_t meeting = 77;
    std::function<void(const char*, unsigned)> forward;
    std::atomic<int> sent{0};
};

ToolBinding* g_binding = nullptr;
// The other board's send callback: the program's receive hand-off of the first.
int BackToBinding(const char* record, int len) {
    if (g_binding) g_binding->OnWhiteboardData(record, static_cast<unsigned>(len));
    return 0;
}
std::function<void(const char*, unsigned)> g_otherSend;
int OtherToServer(const char* record, int len) {
    if (g_otherSend) g_otherSend(record, static_cast<unsigned>(len));
    return 0;
}

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uitest::RunUiUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
}

class WhiteboardTest : public testing::Test {
protected:
    void SetUp() override {
        main_ = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(900, 700), wxSize(100, 60));
        mainHandle_ = plat::ui::CreateTarget();
        plat::ui::SetTargetWindow(mainHandle_, main_);
        binding_ = std::make_unique<ToolBinding>(fs::path(SCRIBVEL_DIR), port_, port_);
        binding_->CreateTools(mainHandle_, plat::RegistryStore::Instance());
        g_binding = binding_.get();
        ASSERT_NE(binding_->Whiteboard(), nullptr) << "libscribvel.so opened and its board made";
        calls_ = &binding_->WhiteboardCalls();
        other_ = calls_->create(mainHandle_);
        ASSERT_NE(other_, nullptr);
        Join();
    }
    // In this process: what one board sends is the other's received data.
    virtual void Join() {
        calls_->setSendFunc(other_, &BackToBinding);
        calls_->setId(binding_->Whiteboard(), 77, 1);
        calls_->setId(other_, 77, 2);
        port_.forward = [this](const char* data, unsigned len) {
            if (other_) calls_->receive(other_, data, len);
        };
    }
    void TearDown() override {
        port_.forward = nullptr;
        if (other_) calls_->destroy(other_);
        if (binding_) binding_->Destroy();
        g_binding = nullptr;
        SetToolSendPort(nullptr);
        plat::ui::SetTargetWindow(mainHandle_, nullptr);
        plat::ui::DestroyTarget(mainHandle_);
        main_->Destroy();
        Pump(50);
    }

    wxWindow* Dialog(void* board) { return plat::ui::TargetWindow(calls_->window(board)); }
    wxWindow* Item(void* board, int id) { return Dialog(board)->FindWindow(id); }
    wxFrame* Frame(void* board) { return dynamic_cast<wxFrame*>(wxGetTopLevelParent(Dialog(board))); }
    void Place(void* board, int y) {
        calls_->show(board, 5);
        Frame(board)->SetSize(0, y, 700, 384);
        Pump(300);
    }
    // Pointer input through the X server.
    void Click(wxWindow* w, wxPoint at) {
        wxUIActionSimulator sim;
        sim.MouseMove(w->ClientToScreen(at));
        Pump(30);
        sim.MouseClick();
        Pump(80);
    }
    void Drag(wxWindow* view, wxPoint from, wxPoint to) {
        wxUIActionSimulator sim;
        sim.MouseMove(view->ClientToScreen(from));
        Pump(30);
        sim.MouseDown();
        Pump(30);
        for (int i = 1; i <= 6; ++i) {
            sim.MouseMove(view->ClientToScreen(from + (to - from) * i / 6));
            Pump(20);
        }
        sim.MouseUp();
        Pump(80);
    }
    void Tool(void* board, int command) { Click(ToolButton(board, command), wxPoint(10, 10)); }
    wxWindow* ToolButton(void* board, int command) { return Item(board, command - 30000); }
    void DrawOnOneSeeOnTheOther();

    wxFrame* main_ = nullptr;
    Hwnd mainHandle_;
    BoardPort port_;
    std::unique_ptr<ToolBinding> binding_;
    const ScribvelCalls* calls_ = nullptr;
    void* other_ = nullptr;
};

wxImage Grab(wxWindow* view) {
    return uitest::GrabClientArea(*view);
}

// Two grabs of the views show the same board: equal pixel for pixel, but for the strips where GTK
// shows its overlay scroll bars and, inside the picture, the loss of its JPEG coding on the receiving
// side (the sender shows its own picture).
testing::AssertionResult Same(const wxImage& a, const wxImage& b, const wxRect& picture = wxRect()) {
    if (a.GetSize() != b.GetSize()) return testing::AssertionFailure() << "sizes differ";
    const int w = a.GetWidth() - 16, h = a.GetHeight() - 16;
    int differ = 0;
    long pictureError = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::max({std::abs(a.GetRed(x, y) - b.GetRed(x, y)),
                                    std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)),
                                    std::abs(a.GetBlue(x, y) - b.GetBlue(x, y))});
            if (picture.Contains(x, y))
                pictureError += d;
            else if (d)
                ++differ;
        }
    if (differ) return testing::AssertionFailure() << differ << " pixels differ";
    if (picture.width && pictureError / (picture.width * picture.height) > 12)
        return testing::AssertionFailure()
               << "the picture differs by " << pictureError / (picture.width * picture.height);
    return testing::AssertionSuccess();
}

// Draws, types, pastes and switches pages on the binding's board; the other board shows the same.
void WhiteboardTest::DrawOnOneSeeOnTheOther() {
    void* one = binding_->Whiteboard();
    Place(one, 0);
    Place(other_, 384);
    wxWindow* view = Item(one, 129);
    wxWindow* otherView = Item(other_, 129);
    ASSERT_TRUE(view && otherView);

    Drag(view, wxPoint(60, 140), wxPoint(160, 250));  // pencil, the first tool
    Tool(one, 32783);                                 // rectangle
    Drag(view, wxPoint(200, 120), wxPoint(320, 230));
    Tool(one, 32784);  // filled ellipse
    Drag(view, wxPoint(360, 130), wxPoint(470, 230));
    Tool(one, 32781);  // line, right to left
    Drag(view, wxPoint(580, 250), wxPoint(480, 130));
    // A text: typed into the floating box, committed when another tool is chosen.
    Tool(one, 32786);
    Click(view, wxPoint(200, 20));
    auto* edit = dynamic_cast<wxTextCtrl*>(Item(one, 1011));
    ASSERT_TRUE(edit && edit->IsShown());
    edit->SetValue(wxString::FromUTF8("Whiteboard 白板\nsecond line"));
    Pump(50);
    Tool(one, 32780);
    EXPECT_FALSE(edit->IsShown());
    // A picture from the clipboard, sent in parts by its own thread.
    wxImage picture(64, 48);
    picture.SetRGB(wxRect(0, 0, 64, 48), 30, 140, 60);
    picture.SetRGB(wxRect(16, 12, 32, 24), 200, 40, 40);
    {
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
    }
    ASSERT_TRUE(uitest::RunUiUntil([&] { return ToolButton(one, 32795)->IsEnabled(); }, 5000))
        << "the paste-picture tool follows the clipboard";
    const int before = port_.sent.load();
    Tool(one, 32795);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return port_.sent.load() > before + 1; }, 5000));
    Pump(600);  // the parts, 100 ms apart, and the end record
    // Through a server the last records may still be on their way.
    uitest::RunUiUntil([&] { return Same(Grab(view), Grab(otherView), wxRect(0, 0, 64, 48)); }, 5000);
    const wxImage mine = Grab(view), theirs = Grab(otherView);
    uitest::GrabScreen(Frame(one)->GetRect())
        .SaveFile((plat::DataFolder() / "board-window.png").string(), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(mine.SaveFile((plat::DataFolder() / "board-one.png").string(), wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(theirs.SaveFile((plat::DataFolder() / "board-other.png").string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(uitest::DarkPixels(mine, wxRect(0, 0, 64, 48)), 64 * 48 / 2) << "the picture at the top left";
    EXPECT_GT(uitest::DarkPixels(mine, wxRect(200, 20, 150, 40)), 30) << "the text";
    EXPECT_GT(uitest::DarkPixels(mine, wxRect(360, 130, 110, 100)), 5000) << "the filled ellipse";
    EXPECT_TRUE(Same(mine, theirs, wxRect(0, 0, 64, 48))) << "both boards show the same page";

    // A page switch follows on the other board (its tab too), and what is drawn there.
    auto* tabs = dynamic_cast<wxNotebook*>(Item(one, 1016));
    auto* otherTabs = dynamic_cast<wxNotebook*>(Item(other_, 1016));
    ASSERT_TRUE(tabs && otherTabs);
    const int sentBefore = port_.sent.load();
    tabs->SetSelection(2);  // as the user's click: one switch record
    Pump(100);
    EXPECT_EQ(port_.sent.load(), sentBefore + 1);
    EXPECT_TRUE(uitest::RunUiUntil([&] { return otherTabs->GetSelection() == 2; }, 5000));
    Tool(one, 32785);  // filled rectangle
    Drag(view, wxPoint(100, 100), wxPoint(300, 200));
    const wxImage page3 = Grab(view);
    page3.SaveFile((plat::DataFolder() / "board-page3.png").string(), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(uitest::DarkPixels(page3, wxRect(0, 0, 64, 48)), 0) << "page 3 starts empty";
    uitest::RunUiUntil([&] { return Same(page3, Grab(otherView)); }, 5000);
    EXPECT_TRUE(Same(page3, Grab(otherView)));
    EXPECT_EQ(port_.sent.load(), sentBefore + 2) << "the other board echoed nothing";
}

TEST_F(WhiteboardTest, WhatOneBoardDrawsTheOtherShows) {
    DrawOnOneSeeOnTheOther();
}

// Two clients in a meeting of the test conference server: the binding's board is user 1001, the other
// board user 1002. Each client's receive thread hands the meeting's whiteboard data from the other user
// to its board, as the program's parser does; the server sends meeting data back to its sender too.
class WhiteboardMeetingTest : public WhiteboardTest {
protected:
    void Join() override {
        std::string error;
        server_ = confsrv::ConfServer::StartWithUsers("1001:one:pw1\n1002:two:pw2\n", {}, nullptr, &error);
        ASSERT_TRUE(server_) << error;
        for (auto [net, user, password] : {std::tuple{&one_, 1001u, "pw1"}, {&two_, 1002u, "pw2"}}) {
            ASSERT_TRUE(net->Connect(server_->TcpPort()));
            ASSERT_TRUE(net->LogIn(user, password));
        }
        one_.SendMeeting(
            confsrv::test::MeetingRecord(1001, 1001, 0, 0, confsrv::test::MeetingInfo(1001, "Board", "")));
        auto created = one_.Expect(1, 1002);
        ASSERT_TRUE(created);
        meeting_ = created->Word(8);
        for (auto [net, user] : {std::pair{&one_, 1001u}, {&two_, 1002u}}) {
            net->SendMeeting(confsrv::test::MeetingRecord(1013, user, meeting_, 0, Bytes{0}));
            ASSERT_TRUE(net->Expect(1, 1015));
        }
        port_.user = 1001;
        port_.meeting = meeting_;
        port_.forward = [this](const char* data, unsigned len) { Send(one_, 1001, data, len); };
        g_otherSend = [this](const char* data, unsigned len) { Send(two_, 1002, data, len); };
        calls_->setSendFunc(other_, &OtherToServer);
        calls_->setId(binding_->Whiteboard(), meeting_, 1001);
        calls_->setId(other_, meeting_, 1002);
        readers_.emplace_back([this] {
            Read(one_, 1001, [](const uint8_t* d, unsigned n) { g_binding->OnWhiteboardData(d, n); });
        });
        readers_.emplace_back([this] {
            Read(two_, 1002, [this](const uint8_t* d, unsigned n) {
                calls_->receive(other_, reinterpret_cast<const char*>(d), n);
            });
        });
    }
    void TearDown() override {
        stop_ = true;
        for (std::thread& t : readers_) t.join();
        g_otherSend = nullptr;
        WhiteboardTest::TearDown();
        if (server_) server_->Stop();
    }
    // Meeting data of the whiteboard's sub-type, as the program's send callback makes it (calls from
    // the UI thread and a picture sender thread are kept whole).
    void Send(confsrv::test::TestClient& net, uint32_t user, const char* data, unsigned len) {
        const auto* p = reinterpret_cast<const uint8_t*>(data);
        std::lock_guard lock(sendLock_);
        net.SendMeeting(
            confsrv::test::MeetingRecord(100, user, meeting_, kWhiteboardData, Bytes(p, p + len)));
        ++relayed_;
    }
    void Read(confsrv::test::TestClient& net, uint32_t self,
              const std::function<void(const uint8_t*, unsigned)>& deliver) {
        while (!stop_) {
            auto f = net.Next(std::chrono::milliseconds(20));
            if (!f || f->channel != 1 || f->Code() != 100 || f->payload.size() < 28) continue;
            if (f->Word(20) != kWhiteboardData || f->Word(4) == self) continue;
            deliver(f->payload.data() + 28, static_cast<unsigned>(f->payload.size() - 28));
            ++delivered_;
        }
    }
    using Bytes = confsrv::test::Bytes;

    std::unique_ptr<confsrv::ConfServer> server_;
    confsrv::test::TestClient one_, two_;
    uint32_t meeting_ = 0;
    std::mutex sendLock_;
    std::vector<std::thread> readers_;
    std::atomic<bool> stop_{false};
    std::atomic<int> relayed_{0}, delivered_{0};
};

TEST_F(WhiteboardMeetingTest, WhatOneBoardDrawsTheOtherShowsThroughTheServer) {
    DrawOnOneSeeOnTheOther();
    EXPECT_GT(relayed_.load(), 8) << "shapes, a text, a picture's parts and end, a page switch";
    EXPECT_TRUE(uitest::RunUiUntil([&] { return delivered_.load() == relayed_.load(); }, 3000))
        << "every record reached the other client, and its own copy was not taken as the peer's";
}

TEST_F(WhiteboardTest, TheExportsKeepTheirRules) {
    void* board = binding_->Whiteboard();
    std::vector<char> big(31993, 0);
    EXPECT_EQ(calls_->receive(board, big.data(), 31993), 0) << "longer than any record";
    EXPECT_EQ(calls_->receive(board, big.data(), 0), 1) << "an empty copy is posted and dropped";
    EXPECT_EQ(calls_->show(board, 5), 0);
    EXPECT_EQ(calls_->show(board, 5), 1);
    Pump(200);              // mapped by the X server
    Frame(board)->Close();  // closing only hides
    Pump(50);
    EXPECT_FALSE(Frame(board)->IsShown());
    EXPECT_EQ(calls_->show(board, 5), 0);

    const fs::path lang = plat::DataFolder() / "lang.ini";
    std::ofstream(lang) << "[Scribvel]\nTitle=Board\nClearButton=Clear\nSaveButton=Save\n[Other]\nTitle=x\n";
    calls_->setLang(board, lang.c_str(), nullptr);
    EXPECT_EQ(Frame(board)->GetTitle(), "Board");
    EXPECT_EQ(dynamic_cast<wxButton*>(Item(board, 1010))->GetLabel(), "Clear");
    calls_->setLang(board, lang.c_str(), "Missing");
    EXPECT_EQ(Frame(board)->GetTitle(), "") << "a missing section gives empty texts";
    EXPECT_EQ(dynamic_cast<wxButton*>(Item(board, 1004))->GetLabel(), "");

    calls_->setStyle(board, mainHandle_.value);
    EXPECT_TRUE(Frame(board)->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_FALSE(Frame(board)->HasFlag(wxRESIZE_BORDER));
    calls_->setStyle(board, 0);
    EXPECT_FALSE(Frame(board)->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_TRUE(Frame(board)->HasFlag(wxRESIZE_BORDER));
    calls_->clear(board);
    Pump(20);
}

// The tool column at a short page (as docked under the program's tool strip) and a tall one: no two of its
// controls overlap and all stay inside the page; the tall page keeps two tool buttons a row.
TEST_F(WhiteboardTest, TheToolColumnFitsShortAndTallPages) {
    void* board = binding_->Whiteboard();
    calls_->show(board, 5);
    // Font, colour, line list, Save, Clear, then the tool buttons (their command ids less 30000).
    std::vector<int> ids{1012, 1006, 1013, 1004, 1010};
    for (int tool : {32796, 32797, 32780, 32781, 32783, 32785, 32782, 32784, 32786, 32787, 32794, 32795})
        ids.push_back(tool - 30000);
    for (const int height : {250, 290, 420}) {
        SCOPED_TRACE(height);
        Dialog(board)->SetSize(0, 0, 560, height);  // as the page it is docked in sizes it
        Pump(200);
        const wxSize client = Dialog(board)->GetClientSize();
        ASSERT_LE(client.y, height);
        std::vector<wxRect> rects;
        std::set<int> toolColumns;
        for (int id : ids) {
            wxWindow* w = Item(board, id);
            ASSERT_NE(w, nullptr) << id;
            wxRect r = w->GetRect();
            if (w->GetParent() != Dialog(board)) {  // a tool button, in the tool bar
                r.Offset(w->GetParent()->GetPosition());
                toolColumns.insert(r.x);
            }
            EXPECT_TRUE(wxRect(client).Contains(r)) << id << " at " << r.y << "+" << r.height;
            for (size_t i = 0; i < rects.size(); ++i)
                EXPECT_FALSE(rects[i].Intersects(r)) << ids[i] << " and " << id;
            rects.push_back(r);
        }
        if (height == 420) {
            EXPECT_EQ(toolColumns.size(), 2u) << "two tool buttons a row";
        }
    }
    uitest::GrabScreen(Frame(board)->GetRect())
        .SaveFile((plat::DataFolder() / "board-tall.png").string(), wxBITMAP_TYPE_PNG);
}

// The tool buttons' tips come from the language file like the other texts; a file without them keeps the
// tips the board has.
TEST_F(WhiteboardTest, TheToolTipsFollowTheLanguageFile) {
    void* board = binding_->Whiteboard();
    const fs::path res = fs::path(PARLEVO_SOURCE_DIR) / "res";
    const fs::path bare = plat::DataFolder() / "bare.ini";
    std::ofstream(bare) << "[Scribvel]\nTitle=Board\n";
    const struct {
        fs::path file;
        int command;
        const char* tip;
    } cases[] = {
        {res / "lang_en.ini", 32780, "Pencil"},        {res / "lang_en.ini", 32796, "Select and move"},
        {res / "lang_en.ini", 32795, "Paste picture"}, {bare, 32780, "Pencil"},
        {res / "lang_ccn.ini", 32782, "空心圓"},       {res / "lang_jp.ini", 32786, "文字"},
        {res / "lang_ko.ini", 32781, "직선"},          {res / "lang_cn.ini", 32794, "粘贴文字"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " " + std::to_string(c.command));
        calls_->setLang(board, c.file.c_str(), "Scribvel");
        EXPECT_EQ(ToolButton(board, c.command)->GetToolTipText().utf8_string(), c.tip);
    }
    // Every tool has a tip of its own in English.
    calls_->setLang(board, (res / "lang_en.ini").c_str(), "Scribvel");
    std::set<std::string> tips;
    for (int command : {32796, 32797, 32780, 32781, 32783, 32785, 32782, 32784, 32786, 32787, 32794, 32795}) {
        const std::string tip = ToolButton(board, command)->GetToolTipText().utf8_string();
        EXPECT_TRUE(!tip.empty() && static_cast<unsigned char>(tip[0]) < 0x80) << command << " " << tip;
        tips.insert(tip);
    }
    EXPECT_EQ(tips.size(), 12u);
}

TEST_F(WhiteboardTest, DestroyingABoardWhileItsPictureIsSentStopsTheSender) {
    Place(other_, 0);
    wxImage picture(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            picture.SetRGB(x, y, (x * 7) & 255, (y * 13) & 255, ((x ^ y) * 5) & 255);
    {
        wxClipboardLocker lock;
        ASSERT_TRUE(!!lock);
        wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
    }
    ASSERT_TRUE(uitest::RunUiUntil([&] { return ToolButton(other_, 32795)->IsEnabled(); }, 5000));
    Tool(other_, 32795);
    calls_->destroy(std::exchange(other_, nullptr));
    const int after = port_.sent.load();
    Pump(400);
    EXPECT_EQ(port_.sent.load(), after) << "nothing is sent once the board is gone";
}

}  // namespace
