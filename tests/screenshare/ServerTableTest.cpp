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
#include <tuple>
#include <vector>

#include "MemoryDesktop.h"
#include "base/ByteOrder.h"
#include "scrClient.h"
#include "scrServer.h"
#include "support/WaitUntil.h"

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

struct CountingFactory {
    std::atomic<int> made{0};
    bool startOk = true;
    int width = 64, height = 48;
    std::shared_ptr<MemoryDesktop> last;
    scrServer::DesktopFactory Get() {
        return [this](scrServer* server) {
            ++made;
            last = std::make_shared<MemoryDesktop>(width, height, startOk);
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
    ASSERT_TRUE(WaitUntil([&] { return !server.HasViewer(3) && !server.HasViewer(5); }));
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
    EXPECT_TRUE(WaitUntil([&] { return !server.HasViewer(1); }));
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
    // More waiters than the viewer's going signals (its removal and its thread's end), each allowed a
    // minute: every one must return long before that, which only waking them all does. Waking one per
    // signal would leave most of them waiting out their minute.
    constexpr int kWaiters = 8;
    std::atomic<int> returned{0}, sawGone{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            sawGone += server.AwaitUnauthViewersGone(60s);
            ++returned;
        });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(returned, 0) << "the viewer is still there";
    server.DropUnauthViewers();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (returned < kWaiters && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(returned, kWaiters) << "waiters left waiting after the viewer went";
    for (auto& t : waiters) t.join();
    EXPECT_EQ(sawGone, kWaiters);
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

namespace {

struct WireRect {
    int x, y, w, h;
    int32_t encoding;
};

// Reads one FramebufferUpdate of a viewer that kept the server's 32-bit format, painting Raw rectangles
// into `image` (width × height, 4 bytes a pixel); false when the stream broke off.
bool ReadUpdate(ScrSocket& peer, std::vector<WireRect>& rects, std::vector<uint8_t>* image = nullptr,
                int width = 0) {
    rects.clear();
    uint8_t head[4];
    if (!peer.ReadFully(head, 4) || head[0] != 0) return false;
    const int count = GetU16BE(head + 2);
    for (int i = 0; i < count; ++i) {
        uint8_t h[12];
        if (!peer.ReadFully(h, 12)) return false;
        WireRect r{GetU16BE(h), GetU16BE(h + 2), GetU16BE(h + 4), GetU16BE(h + 6), int32_t(GetU32BE(h + 8))};
        if (r.encoding == -224) break;  // LastRect
        rects.push_back(r);
        size_t body = 0;
        if (r.encoding == 0) body = size_t(r.w) * r.h * 4;
        if (r.encoding == -239) body = size_t(r.w) * r.h * 4 + size_t((r.w + 7) / 8) * r.h;
        std::vector<uint8_t> bytes(body);
        if (body && !peer.ReadFully(bytes.data(), body)) return false;
        if (image && r.encoding == 0)
            for (int y = 0; y < r.h; ++y)
                std::memcpy(image->data() + (size_t(r.y + y) * width + r.x) * 4,
                            bytes.data() + size_t(y) * r.w * 4, size_t(r.w) * 4);
    }
    return true;
}

bool SendEncodings(ScrSocket& peer, std::initializer_list<int32_t> encodings) {
    std::vector<uint8_t> message(4 + 4 * encodings.size(), 0);
    message[0] = 2;
    PutU16BE(message.data() + 2, uint16_t(encodings.size()));
    size_t at = 4;
    for (int32_t e : encodings) PutU32BE(message.data() + (at += 4) - 4, uint32_t(e));
    return peer.SendFully(message.data(), message.size());
}

bool RequestUpdate(ScrSocket& peer, bool incremental, int w, int h) {
    uint8_t request[10] = {3, uint8_t(incremental), 0, 0, 0, 0};
    PutU16BE(request + 6, uint16_t(w));
    PutU16BE(request + 8, uint16_t(h));
    return peer.SendFully(request, sizeof request);
}

std::vector<WireRect> OfEncoding(const std::vector<WireRect>& rects, int32_t encoding) {
    std::vector<WireRect> found;
    for (const WireRect& r : rects)
        if (r.encoding == encoding) found.push_back(r);
    return found;
}

}  // namespace

// A viewer that draws the cursor itself learns where the pointer went from PointerPos rectangles, except
// where it moved the pointer itself; without cursor shapes it gets none.
TEST(ScrServer, PointerPosFollowsThePointerForViewersThatDrawTheCursor) {
    scrServer server;
    server.SetRemoteInputAllowed(true);
    server.SetDisplayName(":65000");  // no display: the viewer's pointer events are noted, not injected
    CountingFactory factory;
    server.SetDesktopFactory(factory.Get());
    Loopback loop;
    std::unique_ptr<ScrSocket> peer;
    server.AddClient(loop.Connect(peer), true, true);
    ASSERT_TRUE(Handshake(*peer));
    MemoryDesktop& desktop = *factory.last;
    desktop.pointerX = 20;
    desktop.pointerY = 30;
    ASSERT_TRUE(SendEncodings(*peer, {0, -239, -232}));
    ASSERT_TRUE(RequestUpdate(*peer, false, 64, 48));
    std::vector<WireRect> rects;
    ASSERT_TRUE(ReadUpdate(*peer, rects));
    EXPECT_EQ(OfEncoding(rects, -239).size(), 1u) << "the shape comes first";
    auto pos = OfEncoding(rects, -232);
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(std::make_tuple(pos[0].x, pos[0].y, pos[0].w, pos[0].h), std::make_tuple(20, 30, 0, 0));

    // The pointer moves on the screen: the next update is the new position alone.
    desktop.pointerX = 40;
    desktop.pointerY = 10;
    server.NoteCursorMove();
    ASSERT_TRUE(RequestUpdate(*peer, true, 64, 48));
    ASSERT_TRUE(ReadUpdate(*peer, rects));
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(std::make_tuple(rects[0].x, rects[0].y, rects[0].encoding), std::make_tuple(40, 10, -232));

    // The pointer moves to `at` on the screen while one pixel changes; then the viewer asks.
    auto moveAndRequest = [&](ScrPoint at) {
        desktop.pointerX = at.x;
        desktop.pointerY = at.y;
        server.NoteCursorMove();
        desktop.Image()[(size_t(at.y) * 64 + size_t(at.x)) * 4] ^= 0xFF;
        server.AddChangedRect(ScrRect{at.x, at.y, at.x + 1, at.y + 1});
        return RequestUpdate(*peer, true, 64, 48) && ReadUpdate(*peer, rects);
    };

    // The viewer moved it there itself: no report, only the pixels that changed.
    const uint8_t pointer[] = {5, 0, 0, 50, 0, 20};
    ASSERT_TRUE(peer->SendFully(pointer, sizeof pointer));
    ASSERT_TRUE(moveAndRequest(ScrPoint{50, 20}));
    EXPECT_TRUE(OfEncoding(rects, -232).empty());
    EXPECT_FALSE(OfEncoding(rects, 0).empty());

    // PointerPos without cursor shapes is ignored.
    ASSERT_TRUE(SendEncodings(*peer, {0, -232}));
    ASSERT_TRUE(moveAndRequest(ScrPoint{3, 4}));
    EXPECT_TRUE(OfEncoding(rects, -232).empty());
    EXPECT_FALSE(OfEncoding(rects, 0).empty());
}

// Without LastRect an update announces at most the limit of rectangles and the rest follows with the
// next request; with LastRect everything goes at once behind an unknown count. Either way the viewer
// ends up with the whole screen.
TEST(ScrServer, AnUpdateHoldsAtMostTheRectangleLimit) {
    constexpr int W = 256, H = 64;
    for (bool lastRect : {false, true}) {
        SCOPED_TRACE(lastRect ? "LastRect" : "no LastRect");
        scrServer server;
        server.SetUpdateRectLimit(4);
        CountingFactory factory;
        factory.width = W;
        factory.height = H;
        server.SetDesktopFactory(factory.Get());
        Loopback loop;
        std::unique_ptr<ScrSocket> peer;
        server.AddClient(loop.Connect(peer), true, true);
        ASSERT_TRUE(Handshake(*peer));
        MemoryDesktop& desktop = *factory.last;
        if (lastRect)
            ASSERT_TRUE(SendEncodings(*peer, {0, -224}));
        else
            ASSERT_TRUE(SendEncodings(*peer, {0}));
        std::vector<uint8_t> seen(size_t(W) * H * 4, 0);
        std::vector<WireRect> rects;
        ASSERT_TRUE(RequestUpdate(*peer, false, W, H));
        ASSERT_TRUE(ReadUpdate(*peer, rects, &seen, W));

        // Six changes in 32 × 32 blocks that touch nowhere: six rectangles.
        const ScrPoint blocks[] = {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {1, 1}, {5, 1}};
        for (const ScrPoint& b : blocks) {
            const int x = b.x * 32 + 7, y = b.y * 32 + 9;
            std::memset(desktop.Image().data() + (size_t(y) * W + x) * 4, 0x5A, 4);
            server.AddChangedRect(ScrRect{x, y, x + 1, y + 1});
        }
        size_t total = 0;
        int updates = 0;
        while (total < 6 && updates < 4) {
            ASSERT_TRUE(RequestUpdate(*peer, true, W, H));
            ASSERT_TRUE(ReadUpdate(*peer, rects, &seen, W));
            EXPECT_LE(rects.size(), lastRect ? 6u : 4u);
            total += rects.size();
            ++updates;
        }
        EXPECT_EQ(total, 6u);
        EXPECT_EQ(updates, lastRect ? 1 : 2);
        EXPECT_EQ(seen, desktop.Image());
    }
}

// A viewer that stops reading is let go in the middle of an update: its thread ends, its slot and the
// desktop are freed, and the connection is closed rather than carrying on after a broken update.
TEST(ScrServer, AFailureInTheMiddleOfAnUpdateEndsTheConnection) {
    constexpr int W = 1024, H = 1024;  // 4 MiB a full update
    scrServer server;
    CountingFactory factory;
    factory.width = W;
    factory.height = H;
    server.SetDesktopFactory(factory.Get());
    Loopback loop;
    std::unique_ptr<ScrSocket> peer;
    const int id = server.AddClient(loop.Connect(peer), true, true);
    ASSERT_TRUE(Handshake(*peer));
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(RequestUpdate(*peer, false, W, H));
    // Reaching the queue's bound takes some 16 whole updates beyond what the socket buffers hold: about
    // 100 MiB copied and encoded, which a loaded machine under a sanitizer stretches well past 10 s.
    ASSERT_TRUE(WaitUntil([&] { return !server.HasViewer(uint16_t(id)); }, 60s))
        << "the viewer is still there";
    EXPECT_TRUE(server.AwaitAuthViewersGone(10s));
    EXPECT_FALSE(server.HasDesktop());

    int whole = 0;
    std::vector<WireRect> rects;
    while (ReadUpdate(*peer, rects)) {
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(std::make_tuple(rects[0].x, rects[0].y, rects[0].w, rects[0].h, rects[0].encoding),
                  std::make_tuple(0, 0, W, H, 0));
        ++whole;
    }
    // The socket's reset may swallow what was still in flight; whatever arrived is whole updates.
    EXPECT_LT(whole, 40) << "the queue limit was never reached";
    uint8_t byte;
    EXPECT_FALSE(peer->ReadFully(&byte, 1)) << "bytes after the broken update";
}
