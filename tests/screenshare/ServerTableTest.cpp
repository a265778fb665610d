// The server's viewer table and desktop lifetime, with raw RFB peers over loopback sockets and an
// in-memory screen: slot ids, a refused start-up, a silent viewer, a desktop that died, the clipboard
// limit and the viewer's right to it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ByteOrder.h"
#include "MemoryDesktop.h"
#include "scrClient.h"
#include "scrServer.h"

namespace {

using namespace std::chrono_literals;

// Loopback connections: the server side goes to AddClient, the peer side stays with the test.
struct Loopback {
    ScrSocket listener;
    Loopback() {
        EXPECT_TRUE(listener.CreateSocket());
        EXPECT_TRUE(listener.Bind(0, true, false));
        EXPECT_TRUE(listener.Listen());
    }
    std::unique_ptr<ScrSocket> Connect(std::unique_ptr<ScrSocket>& peer) {
        peer = std::make_unique<ScrSocket>();
        EXPECT_TRUE(peer->CreateSocket());
        EXPECT_TRUE(peer->ConnectTo("127.0.0.1", listener.LocalPort()));
        return listener.Accept();
    }
};

// Plays a relayed viewer up to and including the ServerInit; false when the server ended it before.
bool Handshake(ScrSocket& peer, uint8_t shared = 1) {
    char version[12];
    if (!peer.ReadFully(version, 12) || std::memcmp(version, "RFB 003.003\n", 12) != 0) return false;
    if (!peer.SendFully("RFB 003.003\n", 12)) return false;
    uint8_t security[4];
    if (!peer.ReadFully(security, 4) || GetU32BE(security) != 1) return false;
    if (!peer.SendFully(&shared, 1)) return false;
    uint8_t init[24];
    if (!peer.ReadFully(init, sizeof init)) return false;
    std::vector<char> name(GetU32BE(init + 20));
    return name.empty() || peer.ReadFully(name.data(), name.size());
}

bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

struct CountingFactory {
    std::atomic<int> made{0};
    bool startOk = true;
    std::shared_ptr<MemoryDesktop> last;
    scrServer::DesktopFactory Get() {
        return [this](scrServer* server) {
            ++made;
            last = std::make_shared<MemoryDesktop>(64, 48, startOk);
            last->onWake = [server] { server->PushUpdate(); };
            return last;
        };
    }
};

}  // namespace

TEST(ScrServer, SlotIdsStartAtOneReuseTheLowestAndStopAt127) {
    scrServer server;
    Loopback loop;
    std::vector<std::unique_ptr<ScrSocket>> peers(130);
    std::vector<int> ids;
    for (int i = 0; i < 127; ++i) ids.push_back(server.AddClient(loop.Connect(peers[i]), true, true));
    for (int i = 0; i < 127; ++i) ASSERT_EQ(ids[i], i + 1);
    EXPECT_EQ(server.PendingCount(), 127);
    EXPECT_EQ(server.AddClient(loop.Connect(peers[127]), true, true), -1) << "the table is full";

    server.KillClient(5);
    server.KillClient(3);
    ASSERT_TRUE(WaitFor([&] { return !server.HasViewer(3) && !server.HasViewer(5); }));
    EXPECT_EQ(server.AddClient(loop.Connect(peers[128]), true, true), 3);
    EXPECT_EQ(server.AddClient(loop.Connect(peers[129]), true, true), 5);
    server.DropUnauthViewers();
    EXPECT_TRUE(server.AwaitUnauthViewersGone(10s));
    EXPECT_TRUE(server.AwaitViewerThreadsEnded(10s));
}

TEST(ScrServer, AFailedDesktopStartClearsTheSlotAndKeepsNoDesktop) {
    scrServer server;
    CountingFactory factory;
    factory.startOk = false;
    server.SetDesktopFactory(factory.Get());
    Loopback loop;
    std::unique_ptr<ScrSocket> peer;
    int id = server.AddClient(loop.Connect(peer), true, true);
    ASSERT_EQ(id, 1);
    EXPECT_FALSE(Handshake(*peer)) << "no ServerInit without a desktop";
    EXPECT_TRUE(WaitFor([&] { return !server.HasViewer(1); }));
    EXPECT_FALSE(server.HasDesktop());
    EXPECT_EQ(server.AuthenticatedCount(), 0);
    EXPECT_EQ(server.PendingCount(), 0);

    // The next viewer gets a desktop of its own once start-up works again.
    factory.startOk = true;
    std::unique_ptr<ScrSocket> second;
    EXPECT_EQ(server.AddClient(loop.Connect(second), true, true), 1);
    EXPECT_TRUE(Handshake(*second));
    EXPECT_TRUE(server.HasDesktop());
    EXPECT_EQ(factory.made, 2);
}

TEST(ScrServer, ADesktopWhoseThreadEndedIsMadeAnewForTheNextViewer) {
    scrServer server;
    CountingFactory factory;
    server.SetDesktopFactory(factory.Get());
    Loopback loop;
    std::unique_ptr<ScrSocket> a, b;
    server.AddClient(loop.Connect(a), true, true);
    ASSERT_TRUE(Handshake(*a));
    EXPECT_EQ(factory.made, 1);
    factory.last->SetRunning(false);
    server.AddClient(loop.Connect(b), true, true);
    ASSERT_TRUE(Handshake(*b));
    EXPECT_EQ(factory.made, 2);

    // The desktop goes with the last authenticated viewer, unauthenticated ones left aside.
    std::unique_ptr<ScrSocket> silent;
    server.AddClient(loop.Connect(silent), true, true);
    server.DropAuthViewers();
    EXPECT_TRUE(server.AwaitAuthViewersGone(10s));
    EXPECT_FALSE(server.HasDesktop());
    EXPECT_EQ(server.PendingCount(), 1);
}

TEST(ScrServer, ASilentViewerIsDroppedAfterTheHandshakeTimeOut) {
    scrServer server;
    server.SetHandshakeTimeoutMs(200);
    Loopback loop;
    std::unique_ptr<ScrSocket> peer;
    ASSERT_EQ(server.AddClient(loop.Connect(peer), true, true), 1);
    EXPECT_TRUE(server.AwaitUnauthViewersGone(10s)) << "the viewer still holds its thread";
}

TEST(ScrServer, TheWaitsAreBoundedAndWakeEveryWaiter) {
    scrServer server;
    Loopback loop;
    std::unique_ptr<ScrSocket> peer;
    server.AddClient(loop.Connect(peer), true, true);
    EXPECT_FALSE(server.AwaitUnauthViewersGone(50ms));
    EXPECT_TRUE(server.AwaitAuthViewersGone(50ms)) << "nobody is authenticated";
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { woken += server.AwaitUnauthViewersGone(10s); });
    std::this_thread::sleep_for(50ms);
    server.DropUnauthViewers();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken, 3);
}

TEST(ScrServer, ClientCutTextIsCappedAndNeedsTheKeyboardRight) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "input allowed" : "input not allowed");
        scrServer server;
        server.SetRemoteInputAllowed(allowed);
        CountingFactory factory;
        server.SetDesktopFactory(factory.Get());
        Loopback loop;
        std::unique_ptr<ScrSocket> peer;
        server.AddClient(loop.Connect(peer), true, true);
        ASSERT_TRUE(Handshake(*peer));
        const uint32_t length = scrClient::kMaxCutText + 1000;
        std::vector<uint8_t> message(8 + length, 'x');
        message[0] = 6;
        message[1] = message[2] = message[3] = 0;
        PutU32BE(message.data() + 4, length);
        ASSERT_TRUE(peer->SendFully(message.data(), message.size()));
        // A second, short text proves the rest of the long one was skipped, not taken as messages.
        const uint8_t second[] = {6, 0, 0, 0, 0, 0, 0, 2, 'o', 'k'};
        ASSERT_TRUE(peer->SendFully(second, sizeof second));
        const uint8_t request[] = {3, 0, 0, 0, 0, 0, 0, 1, 0, 1};
        ASSERT_TRUE(peer->SendFully(request, sizeof request));
        uint8_t reply[4];
        ASSERT_TRUE(peer->ReadFully(reply, 4)) << "the connection is still alive";
        EXPECT_EQ(reply[0], 0);
        EXPECT_EQ(factory.last->Clipboard(), allowed ? "ok" : "");
    }
}

// Run as a child process by the test below: exits 0 when it is the first server instance.
TEST(ScrServer, InstanceProbe) {
    if (!std::getenv("SCR_INSTANCE_PROBE"))
        GTEST_SKIP() << "only as a child of SecondProcessIsNotTheFirstInstance";
    std::exit(IsFirstServerInstance() ? 0 : 1);
}

TEST(ScrServer, SecondProcessIsNotTheFirstInstance) {
    char folder[] = "/tmp/scr-instance-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    auto probe = [] {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("SCR_INSTANCE_PROBE", "1", 1);
            execl("/proc/self/exe", "probe", "--gtest_filter=ScrServer.InstanceProbe",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(probe(), 0) << "alone, a process is the first";
    ASSERT_TRUE(IsFirstServerInstance());
    EXPECT_FALSE(IsFirstServerInstance()) << "asking twice in one process";
    EXPECT_EQ(probe(), 1) << "a second process is not the first";
}
