#pragma once
// The bandwidth test: flux_client floods the conference server's test port with blocks of zeros for a
// while and counts what went out and what came back; RunBandwidthTest runs one test and turns the
// counts into kbit/s.
#include <atomic>
#include <cstdint>
#include <functional>

#include "net/TCPClient.h"

namespace bandwidth {

inline constexpr uint16_t kTestPort = 2055;
inline constexpr int kBlockBytes = 5120;
inline constexpr uint32_t kTestMs = 3000;
// How long the end of a test waits for the last block to go before it breaks the connection.
inline constexpr uint32_t kSenderGraceMs = 1000;

// The last results in kbit/s, read by the quality and bandwidth dialogs.
extern std::atomic<double> UploadKbps;
extern std::atomic<double> DownloadKbps;

class flux_client final : public CTCPClient {
public:
    // Creates the socket and connects to the address (network order) at the port (host order).
    explicit flux_client(uint32_t addressNet, uint16_t port = kTestPort);
    ~flux_client() override;

    int OnData(const uint8_t* data, int length) override;
    // Sends the block while testing is set and every send succeeds (the sending thread's body).
    void SendLoop();
    // kbit/s over the measured time from the counts.
    void Measure(double& upload, double& download) const;

    bool Connected() const { return connected_; }
    bool SenderDone() const { return senderDone_.load(); }
    // Breaks the connection so that a blocked send returns; the socket stays until Stop.
    void Break();
    std::atomic<bool> testing{false};
    std::atomic<uint64_t> sentBytes{0};
    std::atomic<uint64_t> receivedBytes{0};
    uint32_t startTick = 0;
    uint32_t endTick = 1;

private:
    bool connected_ = false;
    std::atomic<bool> senderDone_{false};
};

// kbit/s for bytes over ms: (bytes / 1024) x 1000 / ms x 8; 0 when no time passed.
double KbpsOf(uint64_t bytes, uint32_t ms);

// One test of durationMs against the address (network order; 0 when the name did not resolve, which
// runs without a connection and gives 0 both ways). Blocks for the duration: not for the UI thread.
// sleep defaults to a real sleep; tests may pass their own.
void RunBandwidthTest(uint32_t addressNet, uint16_t port, uint32_t durationMs, double& upload,
                      double& download, const std::function<void(uint32_t)>& sleep = {});

}  // namespace bandwidth
