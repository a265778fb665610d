#pragma once
// The test server's bandwidth-test service: takes every connection on its port, counts and discards
// what arrives, and sends back one 1,024-byte block of zeros for every 10,240 bytes received.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace confsrv {

class BandwidthSink {
public:
    static constexpr size_t kReplyEvery = 10240;
    static constexpr size_t kReplyBytes = 1024;

    BandwidthSink() = default;
    ~BandwidthSink();
    BandwidthSink(const BandwidthSink&) = delete;
    BandwidthSink& operator=(const BandwidthSink&) = delete;

    // Listens on 127.0.0.1 at port (0: any free port) and serves on a thread; false with a message.
    bool Start(uint16_t port, std::string* error);
    void Stop();
    uint16_t Port() const { return port_; }
    uint64_t Received() const { return received_.load(); }
    uint64_t Sent() const { return sent_.load(); }

private:
    void Run();

    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> received_{0};
    std::atomic<uint64_t> sent_{0};
    std::thread thread_;
};

}  // namespace confsrv
