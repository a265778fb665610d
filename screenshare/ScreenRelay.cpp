/*
 * Connects, sends two login records back to back, waits for a four-byte answer and then passes
 * ownership of the socket to the server; on an earlier failure the socket is still owned here and
 * goes away with the function.
 */
#include "ScreenRelay.h"

#include <memory>

#include "ScrSocket.h"
#include "ServerLog.h"
#include "scrServer.h"

namespace screenrelay {

namespace {

constexpr const char* kModule = "ScreenRelay";
constexpr uint32_t kChannelLogin = 2;
constexpr int kAnswerTimeoutMs = 60000;

void PutU32LE(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::array<uint8_t, kRecordsSize> RelayRecords(uint32_t own, uint32_t other) {
    std::array<uint8_t, kRecordsSize> out{};
    // The first word of a record counts the bytes after it, the third the bytes after itself: five
    // words (20) and three (12) here, six (24) and four (16) in the join record.
    const uint32_t hello[6] = {20, kChannelLogin, 12, kConnectionKindRelay, 100, 200};
    const uint32_t join[7] = {24, kChannelLogin, 16, kLoginCodePair, own, other, 0};
    for (int i = 0; i < 6; ++i) PutU32LE(out.data() + 4 * i, hello[i]);
    for (int i = 0; i < 7; ++i) PutU32LE(out.data() + 24 + 4 * i, join[i]);
    return out;
}

bool ShareWithViewer(scrServer& server, const std::string& host, int port, uint32_t ownId,
                     uint32_t viewerId) {
    auto socket = std::make_unique<ScrSocket>();
    if (!socket->CreateSocket() || !socket->ConnectTo(host.c_str(), port)) {
        SCR_LOG(1, kModule, "relay connection to %s:%d failed", host.c_str(), port);
        return false;
    }
    const auto records = RelayRecords(ownId, viewerId);
    uint8_t answer[kAnswerSize];
    // Limits the wait for the answer; without it a silent server could hold this thread for ever.
    socket->SetIoTimeout(kAnswerTimeoutMs);
    if (!socket->SendFully(records.data(), records.size()) || !socket->ReadFully(answer, sizeof answer)) {
        SCR_LOG(1, kModule, "relay connection for viewer %u got no answer", viewerId);
        return false;
    }
    // A viewer may be silent for long, so the limit is lifted before the hand-over.
    socket->SetIoTimeout(0);
    SCR_LOG(2, kModule, "relay connection for viewer %u handed to the server", viewerId);
    return server.AddClient(std::move(socket), true, true) >= 0;
}

}  // namespace screenrelay
