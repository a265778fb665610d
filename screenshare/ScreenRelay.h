#pragma once
// The relay connection of a desktop share: the two records that identify a connection to the conference
// server as one end of a share between two users, and the sharing side's hand-over of that connection
// to the screen-sharing server.
#include <array>
#include <cstdint>
#include <string>

class scrServer;

namespace screenrelay {

constexpr size_t kRecordsSize = 24 + 28;
constexpr size_t kAnswerSize = 4;
constexpr uint32_t kConnectionKindRelay = 2;
constexpr uint32_t kLoginCodePair = 2016;

// The hello and the join record, back to back: `own` is the sender's user id, `other` the user at the
// other end (the sharer names the viewer, the viewer names the sharer).
std::array<uint8_t, kRecordsSize> RelayRecords(uint32_t own, uint32_t other);

// The sharing side: connects to the conference server, sends the records naming `ownId` as the sharer
// and `viewerId` as the viewer, waits for the server's answer and hands the connection to `server` as
// an authenticated, shared viewer. False (and nothing handed over) when the connection fails.
bool ShareWithViewer(scrServer& server, const std::string& host, int port, uint32_t ownId, uint32_t viewerId);

}  // namespace screenrelay
