/*
 * Exercises ScrSocket and scrSockConnect over real loopback connections. Most tests build a Pair,
 * then drive one end from the test's thread and, where a call is meant to block, the other from a
 * second thread. They cover the send queue and its limit, blocked reads and writes ended by a
 * shutdown or a time-out, and a listener that hands over accepted sockets. Short sleeps give a
 * second thread time to reach its blocking call, so the timings are part of the tests.
 */
#include "ScrSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "scrSockConnect.h"

namespace {

// A connected pair over the loopback: `server` accepted from a listener, `client` connected to it.
struct Pair {
    ScrSocket listener;
    std::unique_ptr<ScrSocket> server;
    ScrSocket client;

    Pair() {
        EXPECT_TRUE(listener.CreateSocket());
        // Port 0 lets the system choose a free port, which LocalPort then reports; tests running
        // side by side do not collide.
        EXPECT_TRUE(listener.Bind(0, true, false));
        EXPECT_TRUE(listener.Listen());
        EXPECT_TRUE(client.CreateSocket());
        // Connecting before Accept works on one thread because the kernel completes the connection
        // in the listen backlog.
        EXPECT_TRUE(client.ConnectTo("127.0.0.1", listener.LocalPort()));
        server = listener.Accept();
        // EXPECT is used throughout because googletest's ASSERT macros return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(server);
    }
};

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // i * 7 alone would repeat after 256 bytes; the slow second term changes that, so byte 0 is 0
    // and byte 256 is 1. A block lost or moved by a multiple of 256 is then visible.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

}  // namespace

TEST(ScrSocket, CallsWithoutAConnection) {
    ScrSocket socket;
    // Reading zero bytes succeeds even without a socket or a buffer.
    EXPECT_TRUE(socket.ReadFully(nullptr, 0));
    // Fails because CreateSocket has not been called yet.
    EXPECT_FALSE(socket.ConnectTo("127.0.0.1", 5900));
    EXPECT_FALSE(socket.SetIoTimeout(-1));
    EXPECT_EQ(socket.Accept(), nullptr);
    ASSERT_TRUE(socket.CreateSocket());
    // The .invalid domain is reserved and does not resolve, so this reaches the name lookup
    // failure.
    EXPECT_FALSE(socket.ConnectTo("no-such-host.invalid", 5900));
}

TEST(ScrSocket, AViewerThatNeverReadsIsLetGoInsteadOfBufferedWithoutBound) {
    Pair pair;
    const std::vector<uint8_t> frame(8u << 20, 0x5A);  // a full-HD frame, queued again and again
    int queued = 0;
    while (queued < 100 && pair.server->QueueBytes(frame.data(), frame.size())) ++queued;
    // A hundred frames of 8 MiB would be 800 MiB; QueueBytes has to refuse well before that, yet
    // take at least four, or 32 MiB.
    EXPECT_LT(queued, 100) << "the queue grew without bound";
    EXPECT_GE(queued, 4);
    // The refusal also discards what was queued.
    EXPECT_EQ(pair.server->QueuedBytes(), 0u);
    uint8_t byte;
    EXPECT_FALSE(pair.server->ReadFully(&byte, 1));  // the connection is shut down
}

TEST(ScrSocket, SendFullyDeliversLargeBlocksWrittenInBoundedPieces) {
    Pair pair;
    std::vector<uint8_t> data = Pattern(100000);
    EXPECT_EQ(pair.server->LocalAddress(), "127.0.0.1");
    EXPECT_EQ(pair.server->PeerAddress(), "127.0.0.1");

    // One flush never writes more than 32,768 bytes of the queue.
    ASSERT_TRUE(pair.server->QueueBytes(data.data(), data.size()));
    ASSERT_TRUE(pair.server->FlushQueue());
    // At least, not exactly: the kernel may take less than a full piece. With a piece of 32,768
    // bytes, 67,232 or more of the 100,000 remain.
    EXPECT_GE(pair.server->QueuedBytes(), data.size() - ScrSocket::kMaxWrite);

    // The client has to read on another thread, since SendFully waits for room that only a reading
    // peer provides. An empty vector stands for a failed read and trips the size check below.
    auto reader = std::async(std::launch::async, [&] {
        std::vector<uint8_t> got(2 * data.size());
        bool ok = pair.client.ReadFully(got.data(), got.size());
        return ok ? got : std::vector<uint8_t>{};
    });
    // The rest of the queue goes out ahead of this block, so the client receives the data twice,
    // in order.
    ASSERT_TRUE(pair.server->SendFully(data.data(), data.size()));
    EXPECT_EQ(pair.server->QueuedBytes(), 0u);
    std::vector<uint8_t> got = reader.get();
    ASSERT_EQ(got.size(), 2 * data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin() + data.size()));
}

TEST(ScrSocket, DataQueuedByAnotherThreadGoesOutWhileReadFullyWaits) {
    Pair pair;
    // This read cannot finish before the client's answer at the end, so the server's thread is
    // waiting during the whole transfer.
    auto waiting = std::async(std::launch::async, [&] {
        uint8_t byte = 0;
        return pair.server->ReadFully(&byte, 1) && byte == 0x5a;
    });
    // The viewer's thread is now blocked reading; the update is only queued, never flushed by its author.
    std::vector<uint8_t> update = Pattern(70000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // No flush follows: the thread inside ReadFully has to notice the queued data and write it.
    ASSERT_TRUE(pair.server->QueueBytes(update.data(), update.size()));
    std::vector<uint8_t> got(update.size());
    ASSERT_TRUE(pair.client.ReadFully(got.data(), got.size()));
    EXPECT_EQ(got, update);
    // Only now does the waiting read get its byte.
    uint8_t answer = 0x5a;
    ASSERT_TRUE(pair.client.SendFully(&answer, 1));
    EXPECT_TRUE(waiting.get());
}

TEST(ScrSocket, ReadFullyEndsWhenThePeerClosesOrAnotherThreadShutsDown) {
    {
        Pair pair;
        uint8_t partial[3] = {1, 2, 3};
        ASSERT_TRUE(pair.client.SendFully(partial, 3));
        pair.client.Close();
        uint8_t buffer[4];
        // Three of four bytes arrived before the close; a partial read counts as failure.
        EXPECT_FALSE(pair.server->ReadFully(buffer, 4));
    }
    {
        Pair pair;
        auto blocked = std::async(std::launch::async, [&] {
            uint8_t buffer[4];
            return pair.server->ReadFully(buffer, 4);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Shutdown wakes the blocked read but does not close the socket: IsOpen stays true, while
        // further sends fail.
        pair.server->Shutdown();
        EXPECT_FALSE(blocked.get());
        EXPECT_TRUE(pair.server->IsOpen());
        EXPECT_FALSE(pair.server->SendFully("x", 1));
    }
}

TEST(ScrSocket, SendFullyWaitingOnAFullSocketFailsWhenAnotherThreadShutsItDown) {
    Pair pair;  // the client never reads, so the server's socket fills up
    // 32 MiB is meant to exceed what the two socket buffers take, so SendFully cannot finish while
    // nobody reads.
    std::vector<uint8_t> big(32 << 20);
    auto sending =
        std::async(std::launch::async, [&] { return pair.server->SendFully(big.data(), big.size()); });
    while (pair.server->QueuedBytes() == big.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Leaves the sender time to fill the buffers and block, so that the shutdown meets a waiting
    // call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pair.server->Shutdown();
    EXPECT_FALSE(sending.get());
}

TEST(ScrSocket, BindRefusesAPortInUseWhenAsked) {
    ScrSocket first;
    ASSERT_TRUE(first.CreateSocket());
    ASSERT_TRUE(first.Bind(0, true, false));
    ASSERT_TRUE(first.Listen());
    ScrSocket second;
    ASSERT_TRUE(second.CreateSocket());
    // `first` is already listening on this port, so the bind must fail; the last argument is true
    // here and false in the other binds.
    EXPECT_FALSE(second.Bind(first.LocalPort(), true, true));
}

TEST(scrSockConnect, HandsAcceptedSocketsOverAndStopsOnDestruction) {
    // Declared outside the block so that it outlives the listener, whose thread sets it. A promise
    // can be set only once, so this test makes a single connection.
    std::promise<std::unique_ptr<ScrSocket>> handed;
    {
        scrSockConnect listener;
        ASSERT_TRUE(
            listener.Init([&](std::unique_ptr<ScrSocket> s) { handed.set_value(std::move(s)); }, 0, true));
        ASSERT_NE(listener.Port(), 0);
        ScrSocket viewer;
        ASSERT_TRUE(viewer.CreateSocket());
        ASSERT_TRUE(viewer.ConnectTo("localhost", listener.Port()));
        // Waits until the listener's thread has handed the socket over.
        std::unique_ptr<ScrSocket> accepted = handed.get_future().get();
        ASSERT_TRUE(accepted);
        ASSERT_TRUE(accepted->SendFully("RFB", 3));
        char greeting[3];
        ASSERT_TRUE(viewer.ReadFully(greeting, 3));
        EXPECT_EQ(std::string(greeting, 3), "RFB");
    }  // the destructor wakes the blocked accept and joins the thread
}

TEST(ScrSocket, ReadFullyFailsWhenNothingArrivesWithinTheTimeOut) {
    Pair pair;
    ASSERT_TRUE(pair.server->SetIoTimeout(100));
    uint8_t byte;
    EXPECT_FALSE(pair.server->ReadFully(&byte, 1));
    // Bytes that keep coming keep the read alive; the limit is per silence, not per call.
    std::thread sender([&] {
        // Four gaps of 40 ms add up to about 160 ms, more than the limit of 100, yet no single
        // silence reaches it.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            pair.client.SendFully("x", 1);
        }
    });
    uint8_t four[4];
    EXPECT_TRUE(pair.server->ReadFully(four, 4));
    sender.join();
    ASSERT_TRUE(pair.server->SetIoTimeout(0));
}

TEST(scrSockConnect, KeepsAcceptingAfterAcceptFailsForWantOfDescriptors) {
    // Atomic because the listener's thread raises it while this thread polls it.
    std::atomic<int> accepted{0};
    std::vector<std::unique_ptr<ScrSocket>> kept;  // only the listener's thread touches it until the end
    // Declared after `accepted` and `kept`, and therefore destroyed before them: its thread is
    // joined while both still exist.
    scrSockConnect listener;
    ASSERT_TRUE(listener.Init(
        [&](std::unique_ptr<ScrSocket> socket) {
            kept.push_back(std::move(socket));  // its descriptor stays taken
            ++accepted;
        },
        0, true));
    // Both sockets are created now, since no descriptor will be left for them later.
    ScrSocket first, second;
    ASSERT_TRUE(first.CreateSocket());
    ASSERT_TRUE(second.CreateSocket());

    // Use up every descriptor: the accept of the first connection fails with EMFILE, again and again
    // while the descriptors stay taken.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // A lower limit keeps the number of fillers small. Only the soft limit changes, so it can be
    // raised again afterwards.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    // Confirms that the loop stopped for want of descriptors and not for another reason.
    ASSERT_EQ(errno, EMFILE);
    // Connecting needs no new descriptor in this process; the connection waits in the backlog
    // until an accept succeeds.
    ASSERT_TRUE(first.ConnectTo("127.0.0.1", listener.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // several failed accepts
    for (int fd : fillers) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);

    // Once descriptors are free again the waiting connection is taken, and so is the next one.
    for (int i = 0; i < 500 && accepted < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(accepted, 1) << "the listener gave up after a failed accept";
    ASSERT_TRUE(second.ConnectTo("127.0.0.1", listener.Port()));
    // Polls for up to 5 seconds, 500 times 10 ms, but goes on as soon as the socket has been
    // handed over.
    for (int i = 0; i < 500 && accepted < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(accepted, 2) << "the listener gave up after one failed accept";
}
