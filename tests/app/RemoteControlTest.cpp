// Desktop sharing between users' programs on the test conference server: each program's dialogue runs
// over a real login dealer. Ben's desktop is a private Xvfb served by a screen-sharing server; Ada's
// viewer program is the launcher's relay in this process with libvncclient in place of the viewer.
// The request, refusal and consent, the relay to the screen, remote control granted and stopped (input
// arrives only while granted), a start without consent, and peers outside the meeting.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ConfServer.h"
#include "ConfWire.h"
#include "EncoderTestSupport.h"
#include "RemoteControl.h"
#include "TestClient.h"
#include "UsersFile.h"
#include "ViewerRelay.h"
#include "VncViewer.h"
#include "XvfbDisplay.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "protocol/ClientLoginDealer.h"
#include "scrServer.h"

namespace {

using namespace std::chrono_literals;
using confsrv::test::Bytes;
using confsrv::test::LoginRecord;
using confsrv::test::MeetingInfo;
using confsrv::test::MeetingRecord;
using confsrv::test::TestClient;
using testfmt::kRgb888;

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kAda = 1, kBen = 2, kCy = 3;
const std::string kViewer = "/opt/parlevo/viewer";

// Message boxes of every program in this process: what each showed, answered from a script.
struct Boxes {
    std::vector<std::string> shown;
    std::deque<int> answers;
    Boxes() {
        plat::ui::SetMessageBoxPresenter([this](const std::string& text, const std::string&, unsigned) {
            shown.push_back(text);
            if (answers.empty()) return int(plat::ui::IDCANCEL);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Boxes() { plat::ui::SetMessageBoxPresenter({}); }
    static std::string Text(const char* key) { return GetLangText("MessageBoxInfo", key); }
};

// One user's program, as far as desktop sharing goes: its login dealer on its own connection, the
// dialogue over it, and what the dialogue started and labelled.
struct Program : ClientLoginDealer {
    TestClient link;
    std::unique_ptr<RemoteControl> remote;
    std::vector<std::vector<std::string>> started;
    std::string label;
    int starts = 0;  // starts of a share heard

    Program(uint32_t user, const std::string& password, int port, scrServer* server) {
        EXPECT_TRUE(link.Connect(uint16_t(port)));
        EXPECT_TRUE(link.LogIn(user, password));
        SetOwnUserId(user);
        SetPassword(password);
        RemoteControl::Parts parts;
        parts.dealer = this;
        parts.server = server;
        parts.conferenceServer = [port] { return std::make_pair(std::string("127.0.0.1"), port); };
        parts.viewerProgram = kViewer;
        parts.startProgram = [this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        };
        parts.setButtonLabel = [this](const std::string& text) { label = text; };
        remote = std::make_unique<RemoteControl>(std::move(parts));
    }

    int Send(uint32_t channel, const void* data, uint32_t length, int32_t) override {
        const auto* p = static_cast<const uint8_t*>(data);
        link.SendFrame(channel, Bytes(p, p + length));
        return int(length);
    }
    void OnLoginResult(bool, uint32_t) override {}
    void OnLogout(bool) override {}
    // The core posts these to the main window; here the UI thread is the test's.
    void OnScreenViewRequest(uint32_t user) override { remote->OnScreenViewRequest(user); }
    void OnScreenViewRefused(uint32_t user) override { remote->OnScreenViewRefused(user); }
    void OnScreenViewStart(uint32_t sharer, uint32_t viewer) override {
        ++starts;
        remote->OnScreenViewStart(sharer, viewer);
    }

    // Dispatches what the server sends for `ms`, or until done() holds; returns done().
    bool Pump(
        std::chrono::milliseconds ms, const std::function<bool()>& done = [] { return false; }) {
        const auto deadline = std::chrono::steady_clock::now() + ms;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (auto f = link.Next(20ms); f && f->channel == 2)
                OnReceive(f->payload.data(), uint32_t(f->payload.size()));
        }
        return done();
    }
};

class RemoteControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        ASSERT_TRUE(x.Ok());
        root = DefaultRootWindow(x.Get());
        server.SetDisplayName(x.Name());
        // The pointer rests in the corner the comparisons leave out.
        XWarpPointer(x.Get(), None, root, 0, 0, 0, 0, kWidth - 1, kHeight - 1);
        XSync(x.Get(), False);
        confsrv::ServerOptions options;
        std::string error;
        ASSERT_TRUE(confsrv::UsersFile::Parse("1:ada:pa\n2:ben:pb\n3:cy:pc\n", &options.users, &error));
        options.relayPairTimeoutMs = 10000;
        conference = std::make_unique<confsrv::ConfServer>(std::move(options));
        ASSERT_TRUE(conference->Start(&error)) << error;
        port = conference->TcpPort();
        ada = std::make_unique<Program>(kAda, "pa", port, nullptr);
        ben = std::make_unique<Program>(kBen, "pb", port, &server);
        cy = std::make_unique<Program>(kCy, "pc", port, nullptr);
        // Ada and Ben meet; Cy stays outside.
        ada->link.SendMeeting(MeetingRecord(1001, kAda, 0, 0, MeetingInfo(kAda, "Room", "")));
        auto created = ada->link.Expect(1, 1002);
        ASSERT_TRUE(created);
        for (auto* p : {ada.get(), ben.get()}) {
            p->link.SendMeeting(MeetingRecord(1013, p->OwnUserId(), created->Word(8), 0, {0}));
            ASSERT_TRUE(p->link.Expect(1, 1015));
        }
    }
    void TearDown() override {
        for (auto& t : launchers)
            if (t.joinable()) t.join();
    }

    // Ada asks to watch Ben's desktop and Ben answers with `answer`; true when Ben's box asked him.
    bool AskBen(int answer) {
        boxes.answers.push_back(answer);
        const size_t before = boxes.shown.size();
        ada->remote->RequestScreenView(kBen);
        return ben->Pump(3s, [&] { return boxes.shown.size() > before; }) &&
               boxes.shown.back() == Boxes::Text("AllowConnection");
    }

    // What Ada's program does with the viewer program's arguments: the launcher's relay, here in the
    // process, serving one local viewer on its own thread.
    int Launch(const std::vector<std::string>& argv) {
        auto relay = std::make_shared<ViewerRelay>();
        std::string host;
        int serverPort = 0;
        EXPECT_TRUE(SplitHostPort(argv.back(), host, serverPort));
        std::string error;
        if (!relay->Open(host, serverPort, uint32_t(std::stoul(argv[3])), uint32_t(std::stoul(argv[5])), 0,
                         10000, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        launchers.emplace_back([relay] { relay->Run(10000); });
        return relay->LocalPort();
    }

    // The viewer's picture equals the root window outside the pointer's corner.
    bool ShowsTheScreen(VncViewer& viewer) {
        auto same = [&] {
            if (viewer.Width() != kWidth || viewer.Height() != kHeight || viewer.Updates() == 0) return false;
            XImage* image = XGetImage(x.Get(), root, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
            bool equal = image != nullptr;
            for (int yy = 0; equal && yy < kHeight - 40; ++yy)
                for (int xx = 0; equal && xx < kWidth; ++xx) {
                    const uint32_t want = uint32_t(XGetPixel(image, xx, yy)) & 0xFFFFFF;
                    uint32_t got = 0;
                    std::memcpy(&got, viewer.Pixel(xx, yy), 4);
                    equal = (got & 0xFFFFFF) == want;
                }
            if (image) XDestroyImage(image);
            return equal;
        };
        return viewer.PumpUntil(same, 10000);
    }

    // A solid block drawn on Ben's screen, as another program would draw it.
    void Draw(uint32_t colour) {
        GC gc = XCreateGC(x.Get(), root, 0, nullptr);
        XSetForeground(x.Get(), gc, colour);
        XFillRectangle(x.Get(), root, gc, 40, 30, 120, 90);
        XFreeGC(x.Get(), gc);
        XSync(x.Get(), False);
    }

    // Whether a pointer move from the viewer reaches Ben's screen.
    bool PointerArrives(VncViewer& viewer, int px, int py) {
        viewer.Pointer(px, py, 0);
        const auto deadline = std::chrono::steady_clock::now() + 1500ms;
        do {
            viewer.Pump(50);
            Window r, c;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            XQueryPointer(x.Get(), root, &r, &c, &rx, &ry, &wx, &wy, &mask);
            if (rx == px && ry == py) return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    XvfbDisplay x{kWidth, kHeight, 24};
    Window root = 0;
    scrServer server;
    std::unique_ptr<confsrv::ConfServer> conference;
    int port = 0;
    Boxes boxes;
    std::unique_ptr<Program> ada, ben, cy;
    std::vector<std::thread> launchers;
};

}  // namespace

TEST_F(RemoteControlTest, AskRefuseConsentWatchAndControlOnlyWhileGranted) {
    // Refused: Ada is told so, and nothing starts on either side.
    ASSERT_TRUE(AskBen(plat::ui::IDNO));
    ASSERT_TRUE(ada->Pump(3s, [&] { return boxes.shown.back() == Boxes::Text("UnableConnection"); }));
    EXPECT_TRUE(ada->started.empty());

    // Agreed: Ada's program starts the viewer program for Ben's share, with an argument vector.
    ASSERT_TRUE(AskBen(plat::ui::IDYES));
    ASSERT_TRUE(ada->Pump(3s, [&] { return !ada->started.empty(); }));
    const std::vector<std::string> expected{
        kViewer, "/shared", "/myid", "1", "/otherid", "2", "127.0.0.1:" + std::to_string(port)};
    EXPECT_EQ(ada->started.back(), expected);
    ASSERT_TRUE(ben->Pump(3s, [&] { return ben->starts == 1; }));
    EXPECT_TRUE(ben->started.empty()) << "the sharer starts no viewer";
    const int watchPort = Launch(ada->started.back());
    ASSERT_GT(watchPort, 0);
    ASSERT_TRUE(ben->remote->AwaitRelaysDone(10000));
    EXPECT_EQ(conference->Relays().PairsMade(), 1);
    VncViewer watcher(watchPort, "hextile", kRgb888);
    ASSERT_TRUE(watcher.Connected());
    Draw(0x3366CC);
    EXPECT_TRUE(ShowsTheScreen(watcher)) << "Ben's screen through the conference server";
    // Remote control is not on: the viewer only watches.
    EXPECT_FALSE(PointerArrives(watcher, 100, 80));

    // Ben grants remote control: the server hears it, the button says how to stop it, and a viewer
    // that joins from now on may move his pointer.
    boxes.answers.push_back(plat::ui::IDYES);
    ben->remote->OnRemoteControl();
    EXPECT_EQ(boxes.shown.back(), Boxes::Text("AllowRomoteControl"));
    EXPECT_TRUE(ben->remote->RemoteControlOn());
    EXPECT_EQ(ben->label, GetLangText("common", "StopRemoteControl"));
    ASSERT_TRUE(AskBen(plat::ui::IDYES));
    ASSERT_TRUE(ada->Pump(3s, [&] { return ada->started.size() == 2; }));
    ASSERT_TRUE(ben->Pump(3s, [&] { return ben->starts == 2; }));
    const int controlPort = Launch(ada->started.back());
    ASSERT_GT(controlPort, 0);
    ASSERT_TRUE(ben->remote->AwaitRelaysDone(10000));
    VncViewer controller(controlPort, "hextile", kRgb888);
    ASSERT_TRUE(controller.Connected());
    EXPECT_TRUE(ShowsTheScreen(controller));
    EXPECT_TRUE(PointerArrives(controller, 120, 90));
    EXPECT_TRUE(conference->RemoteControlOn(kBen));

    // A language change keeps the state: the button still offers to stop, and the click stops without
    // asking; every viewer is let go before the click returns.
    ASSERT_EQ(LoadLanguageFile("lang_cn.ini"), 0);
    ben->remote->RefreshLabel();
    EXPECT_EQ(ben->label, GetLangText("common", "StopRemoteControl"));
    const size_t boxesBefore = boxes.shown.size();
    ben->remote->OnRemoteControl();
    EXPECT_EQ(boxes.shown.size(), boxesBefore);
    EXPECT_FALSE(ben->remote->RemoteControlOn());
    EXPECT_EQ(ben->label, GetLangText("common", "RemoteControl"));
    EXPECT_EQ(server.AuthenticatedCount(), 0);
    EXPECT_FALSE(PointerArrives(controller, 30, 20)) << "no input after remote control stopped";
    EXPECT_TRUE(controller.Broken());
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (conference->RemoteControlOn(kBen) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(conference->RemoteControlOn(kBen));
}

TEST_F(RemoteControlTest, NoDesktopWithoutConsentAndNoRequestFromOutsideTheMeeting) {
    // A start naming Ben as the sharer that he never agreed to (here forged by the server) is refused.
    const Bytes start = confsrv::MakeFrame(2, confsrv::MakeLoginRecord(2023, kBen, kCy));
    ASSERT_TRUE(conference->InjectRaw(conference->ConnOfUser(kBen), start));
    ben->Pump(500ms);
    EXPECT_TRUE(ben->remote->AwaitRelaysDone(0)) << "no relay connection was opened";
    EXPECT_EQ(conference->Relays().OpenRelays(), 0);

    // One consent serves one viewer: the same start again finds no consent left.
    ASSERT_TRUE(AskBen(plat::ui::IDYES));
    ASSERT_TRUE(ada->Pump(3s, [&] { return ada->started.size() == 1; }));
    ASSERT_TRUE(ben->Pump(3s, [&] { return ben->starts == 2; }));
    ASSERT_TRUE(conference->InjectRaw(conference->ConnOfUser(kBen),
                                      confsrv::MakeFrame(2, confsrv::MakeLoginRecord(2023, kBen, kAda))));
    ben->Pump(300ms);
    const int watchPort = Launch(ada->started.back());
    ASSERT_GT(watchPort, 0);
    ASSERT_TRUE(ben->remote->AwaitRelaysDone(10000));
    EXPECT_EQ(conference->Relays().PairsMade(), 1);
    EXPECT_EQ(conference->Relays().OpenRelays(), 2) << "one relay pair, no second sharer's end";
    VncViewer watcher(watchPort, "raw", kRgb888);
    EXPECT_TRUE(watcher.Connected());
    EXPECT_TRUE(watcher.PumpUntil([&] { return server.AuthenticatedCount() == 1; }, 5000));

    // Cy is not in the meeting: his request never reaches Ben, and his consent to Ada's request to Ben
    // starts nothing.
    const size_t boxesBefore = boxes.shown.size();
    cy->remote->RequestScreenView(kBen);
    ben->Pump(500ms);
    EXPECT_EQ(boxes.shown.size(), boxesBefore);
    ada->remote->RequestScreenView(kBen);
    ASSERT_TRUE(ben->link.Expect(2, 2022));
    cy->AcceptScreenView(kAda);
    ada->Pump(500ms);
    EXPECT_EQ(ada->started.size(), 1u);
}

TEST_F(RemoteControlTest, RemoteControlButtonAnswers) {
    // Cancel: nothing changes. No: viewers may watch only, and remote control is on.
    boxes.answers = {plat::ui::IDCANCEL, plat::ui::IDNO};
    ben->remote->OnRemoteControl();
    EXPECT_FALSE(ben->remote->RemoteControlOn());
    EXPECT_TRUE(ben->label.empty());
    server.SetRemoteInputAllowed(true);
    ben->remote->OnRemoteControl();
    EXPECT_TRUE(ben->remote->RemoteControlOn());
    EXPECT_FALSE(server.RemoteInputAllowed());
    EXPECT_EQ(ben->label, GetLangText("common", "StopRemoteControl"));
    // A second copy of the program has no screen-sharing server: the button does nothing, and a start
    // naming it as the sharer opens no relay.
    const size_t boxesBefore = boxes.shown.size();
    ada->remote->OnRemoteControl();
    EXPECT_EQ(boxes.shown.size(), boxesBefore);
    EXPECT_FALSE(ada->remote->RemoteControlOn());
    ada->remote->OnScreenViewStart(kAda, kBen);
    EXPECT_TRUE(ada->remote->AwaitRelaysDone(0));
}

// The viewer programs the default start spawns are reaped once they end: none is left a zombie.
TEST(RemoteControlViewers, EndedViewerProgramsAreReaped) {
    struct Dealer : ClientLoginDealer {
        int Send(uint32_t, const void*, uint32_t length, int32_t) override { return int(length); }
        void OnLoginResult(bool, uint32_t) override {}
        void OnLogout(bool) override {}
    } dealer;
    dealer.SetOwnUserId(5);
    RemoteControl::Parts parts;
    parts.dealer = &dealer;
    parts.conferenceServer = [] { return std::make_pair(std::string("127.0.0.1"), 1); };
    parts.viewerProgram = "true";  // ends at once, whatever its arguments
    RemoteControl remote(std::move(parts));
    remote.OnScreenViewStart(9, 5);
    remote.OnScreenViewStart(8, 5);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (remote.ViewersRunning() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(remote.ViewersRunning(), 0u);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left unreaped";
}
