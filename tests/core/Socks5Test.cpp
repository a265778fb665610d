/*
 * Runs the SOCKS5 client handshake against a proxy that exists only as a list of reply bytes, with
 * no socket involved. Negotiate writes into the channel and reads from the script, so a test can
 * compare the exact bytes sent, the result code, the timeout of each wait and how much of the
 * script was left. Addresses and ports are passed in network byte order; the numeric constants
 * here show how those bytes read on a little-endian machine. The UDP header functions are checked
 * directly on byte arrays.
 */
#include "net/Socks5.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Plays the proxy's side from a byte script; records what the client sent and how long it would wait.
class ScriptChannel : public socks5::Channel {
public:
    // The code whenEmpty is what a read gets once the script runs short: ECONNRESET plays a proxy
    // that closes, ETIMEDOUT one that falls silent.
    ScriptChannel(Bytes replies, int whenEmpty) : replies_(std::move(replies)), whenEmpty_(whenEmpty) {}
    int WriteAll(const void* data, size_t length) override {
        auto* p = static_cast<const uint8_t*>(data);
        written.insert(written.end(), p, p + length);
        return 0;
    }
    int ReadExact(void* buffer, size_t length, int timeoutMs) override {
        waits.push_back(timeoutMs);
        // pos_ never passes the end, so the subtraction cannot wrap. A read that asks for more
        // than is left uses up the rest and fails as a whole, copying nothing.
        if (replies_.size() - pos_ < length) {
            pos_ = replies_.size();
            return whenEmpty_;
        }
        std::memcpy(buffer, replies_.data() + pos_, length);
        pos_ += length;
        return 0;
    }
    size_t Unread() const { return replies_.size() - pos_; }
    Bytes written;
    std::vector<int> waits;

private:
    Bytes replies_;
    size_t pos_ = 0;
    int whenEmpty_;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kIPv4Reply = {5, 0, 0, 1, 10, 1, 2, 3, 0x1f, 0x90};

socks5::ProxySettings Proxy(const char* user, const char* password = "") {
    socks5::ProxySettings p;
    p.Set(true, "proxy.test", 1080, user, password);
    return p;
}

TEST(Socks5, GreetingOffersLoginOnlyWithAUserAndAHost) {
    struct Case {
        const char* host;
        const char* user;
        Bytes greeting;
    };
    // The greeting is the version, the number of methods and the methods: login (2) before none
    // (0) when there is a user. An empty host drops the login offer even though a user is given.
    for (const Case& c : {Case{"proxy", "bob", {5, 2, 2, 0}}, Case{"proxy", "", {5, 1, 0}},
                          Case{"proxy", nullptr, {5, 1, 0}}, Case{"", "bob", {5, 1, 0}}}) {
        socks5::ProxySettings p;
        p.Set(true, c.host, 1080, c.user, "pw");
        // The script picks method 0 each time, so no login exchange follows even where login was
        // offered.
        ScriptChannel ch(Concat({{5, 0}, kIPv4Reply}), ECONNRESET);
        EXPECT_EQ(socks5::Negotiate(ch, p, socks5::kCommandConnect, 0x0100007f, 0x5000, nullptr), 0);
        EXPECT_EQ(Bytes(ch.written.begin(), ch.written.begin() + c.greeting.size()), c.greeting)
            << "user " << (c.user ? c.user : "(none)") << " host '" << c.host << "'";
    }
}

TEST(Socks5, LoginAndConnectRequestOnTheWire) {
    ScriptChannel ch(Concat({{5, 2}, {1, 0}, kIPv4Reply}), ECONNRESET);
    socks5::BoundAddress bound;
    const uint32_t target = 0x0401a8c0;  // 192.168.1.4
    ASSERT_EQ(socks5::Negotiate(ch, Proxy("bob", "secret"), socks5::kCommandConnect, target, 0x5000, &bound),
              0);
    const Bytes expected = Concat({{5, 2, 2, 0},
                                   {1, 3, 'b', 'o', 'b', 6, 's', 'e', 'c', 'r', 'e', 't'},
                                   {5, 1, 0, 1, 192, 168, 1, 4, 0x00, 0x50}});
    EXPECT_EQ(ch.written, expected);
    EXPECT_EQ(bound.addressType, socks5::kAddressIPv4);
    // The reply bytes 10, 1, 2, 3 are kept in memory order, so as a number they read 0x0302010a;
    // the port bytes 0x1f 0x90 read 0x901f in the same way.
    EXPECT_EQ(bound.addressNet, 0x0302010au);
    EXPECT_EQ(bound.portNet, 0x901f);
    // Every wait, the method choice included, is bounded.
    for (int w : ch.waits) EXPECT_EQ(w, socks5::kWaitMs);
    // One wait for the method choice, one for the login answer and two for the reply, whose length
    // is known only after its first five bytes.
    EXPECT_EQ(ch.waits.size(), 4u);
}

TEST(Socks5, ReplyAddressTypesConsumeExactlyTheirLength) {
    struct Case {
        const char* name;
        Bytes reply;
        int result;
    };
    // The fifth byte is the name's length, so 9 + 2 bytes remain. With IPv6 the fifth byte is
    // already part of the address, which leaves 15 + 2.
    Bytes domain = {5, 0, 0, 3, 9};
    for (char c : std::string("relay.foo")) domain.push_back(static_cast<uint8_t>(c));
    domain.insert(domain.end(), {0x04, 0x38});
    Bytes ipv6 = {5, 0, 0, 4};
    ipv6.insert(ipv6.end(), 16, 0xfe);
    ipv6.insert(ipv6.end(), {0x04, 0x38});
    // clang-format off
    const Case cases[] = {
        {"IPv4: 5 + 5", kIPv4Reply, 0},
        {"domain of 9: 5 + 11", domain, 0},
        {"IPv6: 5 + 17", ipv6, 0},
        {"unknown type", {5, 0, 0, 7, 0, 0, 0, 0, 0, 0}, EPROTO},
        {"refused", {5, 5, 0, 1, 0, 0, 0, 0, 0, 0}, ECONNREFUSED},
        {"bad version", {4, 0, 0, 1, 0, 0, 0, 0, 0, 0}, EPROTO},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Two trailing bytes stand for the first bytes of the relayed stream: they must stay unread.
        ScriptChannel ch(Concat({{5, 0}, c.reply, {0xAA, 0xBB}}), ECONNRESET);
        socks5::BoundAddress bound;
        EXPECT_EQ(socks5::Negotiate(ch, Proxy(nullptr), socks5::kCommandConnect, 1, 2, &bound), c.result)
            << c.name;
        if (c.result == 0) {
            EXPECT_EQ(ch.Unread(), 2u) << c.name;
            // Domain and IPv6 replies both end in 0x04 0x38, port 1080, which reads 0x3804 here.
            EXPECT_EQ(bound.portNet, c.reply == kIPv4Reply ? 0x901f : 0x3804) << c.name;
        }
    }
}

TEST(Socks5, RefusalsAndBrokenProxies) {
    struct Case {
        const char* name;
        const char* user;
        Bytes replies;
        int whenEmpty;
        int result;
    };
    // clang-format off
    const Case cases[] = {
        {"method 255", "bob", {5, 255}, ECONNRESET, EACCES},
        {"method 2 not offered", nullptr, {5, 2}, ECONNRESET, EACCES},
        {"method choice of version 4", nullptr, {4, 0}, ECONNRESET, EPROTO},
        {"login refused", "bob", {5, 2, 1, 1}, ECONNRESET, EACCES},
        {"short method choice, then close", nullptr, {5}, ECONNRESET, ECONNRESET},
        {"short reply, then close", nullptr, {5, 0, 5, 0, 0}, ECONNRESET, ECONNRESET},
        {"silence after the greeting", nullptr, {}, ETIMEDOUT, ETIMEDOUT},
        {"silence after the request", nullptr, {5, 0}, ETIMEDOUT, ETIMEDOUT},
        {"reply cut in the address", nullptr, {5, 0, 5, 0, 0, 3, 200, 'a', 'b'}, ETIMEDOUT, ETIMEDOUT},
    };
    // clang-format on
    for (const Case& c : cases) {
        ScriptChannel ch(c.replies, c.whenEmpty);
        EXPECT_EQ(socks5::Negotiate(ch, Proxy(c.user, "pw"), socks5::kCommandConnect, 1, 2, nullptr),
                  c.result)
            << c.name;
        for (int w : ch.waits) EXPECT_EQ(w, socks5::kWaitMs) << c.name;
    }
}

TEST(Socks5, OverlongCredentialsAreRefusedBeforeAnythingIsSent) {
    // A login length is sent in one byte, so 255 is the longest text that can go out and 256 the
    // first that cannot.
    const std::string longText(256, 'x');
    const std::string fits(255, 'y');
    for (auto [user, password, result] :
         {std::tuple{longText, std::string("pw"), ENAMETOOLONG},
          std::tuple{std::string("bob"), longText, ENAMETOOLONG}, std::tuple{fits, fits, 0}}) {
        ScriptChannel ch(Concat({{5, 2}, {1, 0}, kIPv4Reply}), ECONNRESET);
        EXPECT_EQ(socks5::Negotiate(ch, Proxy(user.c_str(), password.c_str()), socks5::kCommandConnect, 1, 2,
                                    nullptr),
                  result);
        if (result != 0) {
            EXPECT_TRUE(ch.written.empty());
        } else {
            EXPECT_EQ(ch.written[5], 255);  // after the 4-byte greeting and the login version
        }
    }
}

TEST(Socks5, UdpHeaderChecks) {
    uint8_t header[socks5::kUdpHeaderIPv4];
    socks5::WriteUdpHeader(header, 0x0500000a, 0xd107);
    EXPECT_EQ(Bytes(header, header + 10), (Bytes{0, 0, 0, 1, 10, 0, 0, 5, 0x07, 0xd1}));
    uint32_t a = 0;
    uint16_t p = 0;
    ASSERT_TRUE(socks5::ParseUdpHeader(header, sizeof header, &a, &p));
    EXPECT_EQ(a, 0x0500000au);
    EXPECT_EQ(p, 0xd107);
    // Each entry breaks one thing in an otherwise good header: the fragment number, the address
    // type, the length (9 of 10 bytes) or a reserved byte.
    const Bytes bad[] = {{0, 0, 1, 1, 10, 0, 0, 5, 0, 1},  // fragment 1
                         {0, 0, 0, 3, 10, 0, 0, 5, 0, 1},  // domain name
                         {0, 0, 0, 1, 10, 0, 0, 5, 0},     // short
                         {1, 0, 0, 1, 10, 0, 0, 5, 0, 1}};
    for (const Bytes& b : bad) EXPECT_FALSE(socks5::ParseUdpHeader(b.data(), b.size(), &a, &p));
}

}  // namespace
