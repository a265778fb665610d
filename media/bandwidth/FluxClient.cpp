/*
 * Measures bandwidth by sending blocks on one thread while OnData counts the bytes that come back.
 * RunBandwidthTest owns the order: connect, set testing, start the sender, wait, clear testing,
 * join the sender, stop the client, then compute the rates. The testing flag ends the send loop
 * and also closes the receive count.
 */
#include "FluxClient.h"

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "sys/Clock.h"

namespace bandwidth {

std::atomic<double> UploadKbps{0};
std::atomic<double> DownloadKbps{0};

flux_client::flux_client(uint32_t addressNet, uint16_t port) {
    // A test makes a single attempt; if it fails, connected_ stays false and no sender is started.
    SetRetryCount(0);
    if (Create() != 0 || addressNet == 0) return;
    connected_ = Connect(addressNet, htons(port)) == 0;
}

flux_client::~flux_client() {
    Stop();
}

int flux_client::OnData(const uint8_t*, int length) {
    if (testing && length > 0) receivedBytes += static_cast<uint64_t>(length);
    return 0;
}

void flux_client::SendLoop() {
    const std::vector<uint8_t> block(kBlockBytes, 0);
    while (testing && Send(block.data(), kBlockBytes) == 0) sentBytes += kBlockBytes;
    // Set last, when the thread no longer uses the socket.
    senderDone_ = true;
}

void flux_client::Break() {
    DropConnection(ECONNABORTED);
}

double KbpsOf(uint64_t bytes, uint32_t ms) {
    if (ms == 0) return 0;
    // Integer steps round down: 3000000 bytes in 3000 ms give 2929, then 976, then 7808 kbit/s.
    return static_cast<double>(bytes / 1024 * 1000 / ms * 8);
}

void flux_client::Measure(double& upload, double& download) const {
    // Unsigned subtraction stays right when the tick counter wraps between the two readings.
    const uint32_t ms = endTick - startTick;
    upload = KbpsOf(sentBytes.load(), ms);
    download = KbpsOf(receivedBytes.load(), ms);
}

void RunBandwidthTest(uint32_t addressNet, uint16_t port, uint32_t durationMs, double& upload,
                      double& download, const std::function<void(uint32_t)>& sleep) {
    flux_client client(addressNet, port);
    client.testing = true;
    client.startTick = plat::TickCount();
    std::thread sender;
    if (client.Connected()) sender = std::thread([&client] { client.SendLoop(); });
    if (sleep)
        sleep(durationMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    client.testing = false;
    // A sender held by a peer that stopped reading is woken by breaking the connection; the socket is
    // closed only once the sender has left it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSenderGraceMs);
    while (!client.SenderDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!client.SenderDone()) client.Break();
    if (sender.joinable()) sender.join();
    client.Stop();
    // Taken after the join, so the time also covers the sending of the last block.
    client.endTick = plat::TickCount();
    client.Measure(upload, download);
    UploadKbps = upload;
    DownloadKbps = download;
}

}  // namespace bandwidth
