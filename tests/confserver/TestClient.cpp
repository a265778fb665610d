/*
 * Builds login, meeting and media records as plain bytes and exchanges them with a server over
 * loopback. Received TCP bytes pass from Fill into input_, TakeFrame cuts whole frames from there
 * into frames_, and Next hands them out through cursor_; Expect filters what Next returns. Frames
 * are never removed from frames_, so Received shows skipped ones too. Connect must come before
 * framed traffic and OpenUdp before datagrams.
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace confsrv::test {

// Gives 0 when the word does not fit in the buffer, so the code of a payload under four bytes
// reads as 0.
uint32_t U32(const Bytes& b, size_t offset) {
    if (offset + 4 > b.size()) return 0;
    return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) |
           (static_cast<uint32_t>(b[offset + 3]) << 24);
}

// Does not grow the buffer: the caller sizes it first.
void SetU32(Bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes LoginRecord(uint32_t code, uint32_t user, uint32_t argument, const std::string& password) {
    Bytes r(1460, 0);
    SetU32(r, 0, code);
    SetU32(r, 4, user);
    SetU32(r, 8, argument);
    // At most 31 bytes are copied, so a zero byte always follows the password.
    std::memcpy(&r[16], password.data(), std::min<size_t>(password.size(), 31));
    return r;
}

Bytes MeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t subType, const Bytes& payload,
                    uint32_t target) {
    // An empty payload goes out as one zero byte with a length of 1, making a 29-byte record.
    const Bytes body = payload.empty() ? Bytes{0} : payload;
    Bytes r(28 + body.size(), 0);
    SetU32(r, 0, code);
    SetU32(r, 4, user);
    SetU32(r, 8, meeting);
    SetU32(r, 12, target);
    SetU32(r, 20, subType);
    SetU32(r, 24, static_cast<uint32_t>(body.size()));
    std::memcpy(r.data() + 28, body.data(), body.size());
    return r;
}

Bytes MeetingInfo(uint32_t chairman, const std::string& name, const std::string& password,
                  const std::vector<uint32_t>& participants) {
    Bytes r(1284, 0);
    SetU32(r, 4, chairman);
    std::memcpy(&r[20], name.data(), std::min<size_t>(name.size(), 31));
    std::memcpy(&r[52], password.data(), std::min<size_t>(password.size(), 31));
    // Ids fill up to 50 words from byte 700; further ones are left out.
    for (size_t i = 0; i < participants.size() && i < 50; ++i) SetU32(r, 484 + 216 + 4 * i, participants[i]);
    SetU32(r, 484 + 420, 936);
    return r;
}

Bytes Datagram(uint16_t type, uint16_t meeting, uint32_t user, const Bytes& payload) {
    Bytes d(10 + payload.size(), 0);
    d[0] = static_cast<uint8_t>(type);
    d[1] = static_cast<uint8_t>(type >> 8);
    d[2] = static_cast<uint8_t>(meeting);
    d[3] = static_cast<uint8_t>(meeting >> 8);
    SetU32(d, 4, user);
    // The length field has 16 bits, so a payload must stay below 65536 bytes.
    d[8] = static_cast<uint8_t>(payload.size());
    d[9] = static_cast<uint8_t>(payload.size() >> 8);
    if (!payload.empty()) std::memcpy(d.data() + 10, payload.data(), payload.size());
    return d;
}

TestClient::~TestClient() {
    Disconnect();
    if (udp_ >= 0) close(udp_);
}

bool TestClient::Connect(uint16_t port) {
    Disconnect();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    closed_ = false;
    // Leftover bytes of the old stream would shift the frame borders of the new one. Frames
    // already cut stay in frames_.
    input_.clear();
    return fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

void TestClient::Disconnect() {
    if (fd_ >= 0) close(fd_);
    // Resetting the descriptor keeps a repeated call, such as the one in the destructor, from
    // closing it twice.
    fd_ = -1;
}

void TestClient::SendRaw(const Bytes& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. The loop covers partial sends.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

void TestClient::SendFrame(uint32_t channel, const Bytes& payload) {
    Bytes f(12, 0);
    // The first word counts everything after itself: a 5-byte payload gives 13, then the channel,
    // then 5.
    SetU32(f, 0, static_cast<uint32_t>(payload.size() + 8));
    SetU32(f, 4, channel);
    SetU32(f, 8, static_cast<uint32_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    SendRaw(f);
}

void TestClient::SendHello() {
    Bytes h(12, 0);
    SetU32(h, 4, 100);
    SetU32(h, 8, 200);
    SendFrame(2, h);
}

bool TestClient::LogIn(uint32_t user, const std::string& password, uint32_t version) {
    SendHello();
    SendLogin(LoginRecord(2000, user, version, password));
    auto f = Expect(2, 2001);
    return f && f->Word(4) == user;
}

// Waits once and reads once, so it may bring part of a frame or several. A close by the server is
// noticed only here.
bool TestClient::Fill(std::chrono::milliseconds timeout) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    uint8_t buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    input_.insert(input_.end(), buffer, buffer + n);
    return true;
}

std::optional<Frame> TestClient::TakeFrame() {
    if (input_.size() < 4) return std::nullopt;
    const uint32_t n = U32(input_, 0);
    // Widening n keeps 4 + n from wrapping where size_t has 64 bits. For n = 13 the frame takes 17
    // bytes, of which the last 5 are payload.
    if (input_.size() < 4 + size_t{n} || n < 8) return std::nullopt;
    Frame f;
    f.channel = U32(input_, 4);
    f.payload.assign(input_.begin() + 12, input_.begin() + 4 + n);
    input_.erase(input_.begin(), input_.begin() + 4 + n);
    frames_.push_back(f);
    return f;
}

std::optional<Frame> TestClient::Next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (cursor_ < frames_.size()) return frames_[cursor_++];
        // TakeFrame has stored the frame in frames_, so the next round returns it through the
        // cursor. Buffered frames are used up before the time is checked, so they are still
        // delivered after a close.
        if (auto f = TakeFrame()) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Fill(left)) return std::nullopt;
    }
}

// The timeout covers the whole search, not each frame. Skipped frames are behind the cursor
// afterwards, so a later Expect will not find them: replies must be expected in their order of
// arrival.
std::optional<Frame> TestClient::Expect(uint32_t channel, uint32_t code, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // With no time left, 0 still lets Next return a frame that has already arrived.
        auto f = Next(std::max(left, std::chrono::milliseconds(0)));
        if (!f) return std::nullopt;
        if (f->channel == channel && f->Code() == code) return f;
    }
}

bool TestClient::WaitClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!closed_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Bytes that come before the close stay in input_, and a later Next can still cut frames
        // from them.
        Fill(left);
    }
    return true;
}

bool TestClient::OpenUdp() {
    udp_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one.
    return udp_ >= 0 && bind(udp_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

void TestClient::SendUdp(uint16_t port, const Bytes& datagram) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    sendto(udp_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
}

std::optional<Bytes> TestClient::ReceiveUdp(std::chrono::milliseconds timeout) {
    pollfd p{udp_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    // Longer datagrams are cut to 4096 bytes. An empty datagram gives an empty value, unlike a
    // time-out, which gives none.
    uint8_t buffer[4096];
    const ssize_t n = recv(udp_, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return Bytes(buffer, buffer + n);
}

}  // namespace confsrv::test
