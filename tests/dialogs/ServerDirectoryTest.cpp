// The server directory's replies: which are accepted, how announced servers merge, and the socket that
// only listens to the directory, against a fake directory on a loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "ServerDirectory.h"
#include "ServerDirectoryClient.h"
#include "net/Socket.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one entry as it travels: the address in network order in bytes 0 to 3, the port low byte
// first in bytes 4 and 5, two zero bytes, then the name field. With terminate set, the name plus
// its zero must fit the field, since that copy has no limit of its own.
Bytes Entry(uint32_t addressNet, uint16_t port, const std::string& name, bool terminate = true) {
    Bytes e(kServerEntrySize, 0);
    std::memcpy(e.data(), &addressNet, 4);
    e[4] = port & 0xFF;
    e[5] = port >> 8;
    // The rest of the field is filled with 'x', not zeros, so a parser that reads past the
    // terminator returns a visibly wrong name.
    std::memset(e.data() + 8, 'x', kServerNameField);
    if (terminate) {
        std::memcpy(e.data() + 8, name.c_str(), name.size() + 1);
    } else {
        std::memcpy(e.data() + 8, name.data(), std::min(name.size(), kServerNameField));
    }
    return e;
}

// The count is passed separately from the entries, so a test can make it disagree with them. The
// extra bytes are zeros added after the last entry.
Bytes Reply(uint8_t count, const std::vector<Bytes>& entries, size_t extra = 0) {
    Bytes r{0xA0, 0x5F, 0x0C, 0x00, count};
    for (const Bytes& e : entries) r.insert(r.end(), e.begin(), e.end());
    r.resize(r.size() + extra, 0);
    return r;
}

const uint32_t kA = plat::net::ParseIPv4("10.0.0.5");
const uint32_t kB = plat::net::ParseIPv4("10.0.0.6");

TEST(ServerDirectory, RequestCarriesTheCodeAndUserId) {
    // The number goes out low byte first, so 0x01020304 becomes 4, 3, 2, 1. The request's code
    // differs from the reply's only in its first byte, 0x9F against 0xA0.
    EXPECT_EQ(MakeServerListRequest(0x01020304), (std::array<uint8_t, 8>{0x9F, 0x5F, 0x0C, 0, 4, 3, 2, 1}));
}

TEST(ServerDirectory, RepliesAreCheckedAgainstTheirCount) {
    struct Case {
        const char* what;
        Bytes datagram;
        DirectoryReply expected;
    };
    // After the four code bytes an accepted reply has one count byte and 72 bytes for each entry.
    // Two entries make 1 + 2 * 72 = 145; a count of 3 would need 217. A datagram with the wrong
    // code, or too short to hold it, is NotAReply, while one with the right code and a wrong
    // length or a count of 0 is Malformed.
    const Case cases[] = {
        {"two entries, 145 bytes after the code", Reply(2, {Entry(kA, 1, "a"), Entry(kB, 2, "b")}),
         DirectoryReply::Accepted},
        {"149 bytes after the code", Reply(2, {Entry(kA, 1, "a"), Entry(kB, 2, "b")}, 4),
         DirectoryReply::Malformed},
        {"count larger than the entries", Reply(3, {Entry(kA, 1, "a"), Entry(kB, 2, "b")}),
         DirectoryReply::Malformed},
        {"count 0", Reply(0, {}), DirectoryReply::Malformed},
        {"code only", Bytes{0xA0, 0x5F, 0x0C, 0x00}, DirectoryReply::Malformed},
        {"shorter than the code", Bytes{0xA0, 0x5F, 0x0C}, DirectoryReply::NotAReply},
        {"the request's code", Bytes{0x9F, 0x5F, 0x0C, 0x00, 1}, DirectoryReply::NotAReply},
    };
    for (const Case& c : cases) {
        std::vector<ServerEntry> entries;
        EXPECT_EQ(ParseServerListReply(c.datagram.data(), c.datagram.size(), entries), c.expected) << c.what;
    }
    std::vector<ServerEntry> entries;
    // Ports 2000 and 2001 need both bytes, so swapped port bytes would show up here, unlike with
    // the ports 1 and 2 above.
    const Bytes good = Reply(2, {Entry(kA, 2000, "alpha"), Entry(kB, 2001, "beta")});
    ASSERT_EQ(ParseServerListReply(good.data(), good.size(), entries), DirectoryReply::Accepted);
    EXPECT_EQ(entries, (std::vector<ServerEntry>{{kA, 2000, "alpha"}, {kB, 2001, "beta"}}));
}

TEST(ServerDirectory, ANameWithoutItsTerminatorIsCutAt63Bytes) {
    // The 64 letters fill the whole field and leave no room for a zero. The parser must stop by
    // itself and keep 63.
    const Bytes r = Reply(1, {Entry(kA, 1, std::string(64, 'n'), false)});
    std::vector<ServerEntry> entries;
    ASSERT_EQ(ParseServerListReply(r.data(), r.size(), entries), DirectoryReply::Accepted);
    EXPECT_EQ(entries[0].name, std::string(63, 'n'));
}

TEST(ServerDirectory, AReannouncedServerMovesToTheEndWithItsNewName) {
    std::vector<ServerEntry> list{{kA, 1, "old"}, {kB, 2, "b"}};
    // A server is recognised by its address alone: the entry with port 3 replaces the one with
    // port 1 instead of joining it.
    MergeServerEntries(list, {{kA, 3, "new"}});
    EXPECT_EQ(list, (std::vector<ServerEntry>{{kB, 2, "b"}, {kA, 3, "new"}}));
    // When one batch names the same address twice, the later entry wins, so port 4 and "b3"
    // remain.
    MergeServerEntries(list, {{kB, 2, "b2"}, {kB, 4, "b3"}});
    EXPECT_EQ(list, (std::vector<ServerEntry>{{kA, 3, "new"}, {kB, 4, "b3"}}));
}

// A UDP socket on 127.0.0.1 (or another loopback address as sender) standing in for the directory.
class FakeDirectory {
public:
    explicit FakeDirectory(const char* address = "127.0.0.1") {
        fd_ = plat::net::NewUdpSocket();
        // Port 0 lets the system pick a free port, which is then read back, so tests need no fixed
        // port number.
        EXPECT_EQ(plat::net::BindIPv4(fd_, plat::net::ParseIPv4(address), 0), 0);
        uint32_t a = 0;
        plat::net::LocalAddress(fd_, &a, &portNet_);
    }
    ~FakeDirectory() { plat::net::CloseSocket(fd_); }
    uint16_t Port() const { return plat::net::NetToHost16(portNet_); }
    // The next request, with where it came from; empty on time-out.
    Bytes Receive(uint16_t* fromPortNet) {
        Bytes buffer(2048);
        uint32_t from = 0;
        const int n = plat::net::ReceiveDatagram(fd_, buffer.data(), buffer.size(), &from, fromPortNet, 2000);
        // A time-out, an error and an empty datagram all come back as empty Bytes, which then fail
        // the caller's comparison.
        if (n <= 0) return {};
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }
    void SendTo(const Bytes& d, uint16_t portNet) {
        plat::net::SendDatagram(fd_, d.data(), d.size(), plat::net::ParseIPv4("127.0.0.1"), portNet);
    }

private:
    int fd_ = -1;
    uint16_t portNet_ = 0;
};

struct Replies {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<DirectoryReply, std::vector<ServerEntry>>> got;
    // Waits until at least n replies have come, or gives up after three seconds. Replies that came
    // before the call count too.
    bool WaitFor(size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(3), [&] { return got.size() >= n; });
    }
};

TEST(ServerDirectoryNet, OnlyTheDirectoryIsHeard) {
    // Declared before the client, so it is destroyed after it and the callback never touches a
    // dead object.
    Replies replies;
    ServerDirectoryClient client([&](DirectoryReply kind, std::vector<ServerEntry> entries) {
        std::lock_guard lock(replies.m);
        replies.got.emplace_back(kind, std::move(entries));
        replies.cv.notify_all();
    });
    FakeDirectory directory;
    // Its own loopback address is what sets it apart: the client can tell it from the directory by
    // the sender's address.
    FakeDirectory stranger("127.0.0.2");

    // Before a successful look-up nothing is sent; the next query looks the name up again.
    client.SetServer("no-such-directory.invalid", directory.Port());
    // Names under .invalid are reserved and never resolve, so the query has no address to send to
    // and reports failure.
    EXPECT_FALSE(client.Query(2001));
    client.SetServer("127.0.0.1", directory.Port());
    ASSERT_TRUE(client.Query(2001));
    uint16_t clientPort = 0;
    // 2001 is 0x07D1, sent as D1 07 00 00. The receive also yields the client's port, which the
    // replies below are sent to.
    EXPECT_EQ(directory.Receive(&clientPort), (Bytes{0x9F, 0x5F, 0x0C, 0, 0xD1, 0x07, 0, 0}));

    // The stored address is kept even when the name changes.
    client.SetServer("127.0.0.2", directory.Port());
    ASSERT_TRUE(client.Query(2002));
    uint16_t again = 0;
    EXPECT_EQ(directory.Receive(&again).size(), 8u);

    // This goes out first, so if it were heard it would be the first result, where the test
    // expects "real". The next three are one good reply, one whose count of 2 has a single entry
    // behind it, and one too short for the code.
    stranger.SendTo(Reply(1, {Entry(kA, 1, "spoof")}), clientPort);
    directory.SendTo(Reply(1, {Entry(kB, 2, "real")}), clientPort);
    directory.SendTo(Reply(2, {Entry(kA, 1, "x")}), clientPort);
    directory.SendTo(Bytes{1, 2}, clientPort);
    ASSERT_TRUE(replies.WaitFor(3));
    std::lock_guard lock(replies.m);
    ASSERT_EQ(replies.got.size(), 3u);
    EXPECT_EQ(replies.got[0].first, DirectoryReply::Accepted);
    EXPECT_EQ(replies.got[0].second, (std::vector<ServerEntry>{{kB, 2, "real"}}));
    EXPECT_EQ(replies.got[1].first, DirectoryReply::Malformed);
    EXPECT_EQ(replies.got[2].first, DirectoryReply::NotAReply);
}

}  // namespace
