#pragma once
// A raw-socket client for the test conference server's tests, with its own minimal encoder of the
// records it sends (kept apart from the server's, so that the two check each other).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace confsrv::test {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

uint32_t U32(const Bytes& b, size_t offset);
void SetU32(Bytes& b, size_t offset, uint32_t v);

struct Frame {
    uint32_t channel = 0;
    Bytes payload;
    uint32_t Code() const { return U32(payload, 0); }
    uint32_t Word(size_t offset) const { return U32(payload, offset); }
};

// A 1,460-byte login record with code, user, argument and password.
Bytes LoginRecord(uint32_t code, uint32_t user, uint32_t argument, const std::string& password = {});
// A meeting header and payload.
Bytes MeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t subType, const Bytes& payload,
                    uint32_t target = 0);
// A 1,284-byte meeting record for a create request.
Bytes MeetingInfo(uint32_t chairman, const std::string& name, const std::string& password,
                  const std::vector<uint32_t>& participants = {});
// A media datagram.
Bytes Datagram(uint16_t type, uint16_t meeting, uint32_t user, const Bytes& payload);

class TestClient {
public:
    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool Connect(uint16_t port);
    void Disconnect();
    void SendRaw(const Bytes& bytes);
    void SendFrame(uint32_t channel, const Bytes& payload);
    void SendHello();
    void SendLogin(const Bytes& record) { SendFrame(2, record); }
    void SendMeeting(const Bytes& record) { SendFrame(1, record); }
    // Hello and login by id; true when 2001 for the user came back.
    bool LogIn(uint32_t user, const std::string& password, uint32_t version = 0x100000FA);

    // The next received frame on channel with code (earlier non-matching frames are skipped, and kept
    // in Received()); nothing when none arrives within timeout or the connection closes.
    std::optional<Frame> Expect(uint32_t channel, uint32_t code, std::chrono::milliseconds timeout = 3s);
    // The next frame of any kind.
    std::optional<Frame> Next(std::chrono::milliseconds timeout = 3s);
    // True when the server closed the connection within timeout (frames before that are kept).
    bool WaitClosed(std::chrono::milliseconds timeout = 3s);
    const std::vector<Frame>& Received() const { return frames_; }

    // Media socket on 127.0.0.1.
    bool OpenUdp();
    void SendUdp(uint16_t port, const Bytes& datagram);
    std::optional<Bytes> ReceiveUdp(std::chrono::milliseconds timeout = 3s);

private:
    bool Fill(std::chrono::milliseconds timeout);  // reads more bytes; false on time-out or close
    std::optional<Frame> TakeFrame();

    int fd_ = -1;
    int udp_ = -1;
    bool closed_ = false;
    Bytes input_;
    std::vector<Frame> frames_;
    size_t cursor_ = 0;
};

}  // namespace confsrv::test
