#pragma once
// The server directory's UDP messages and the list of servers it announced: the 8-byte request, the
// reply's checks, and merging announced servers by address.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint16_t kDirectoryPort = 8123;
inline constexpr uint32_t kServerListRequestCode = 810911;
inline constexpr uint32_t kServerListReplyCode = 810912;
inline constexpr size_t kServerEntrySize = 72;
inline constexpr size_t kServerNameField = 64;

struct ServerEntry {
    uint32_t addressNet = 0;  // IPv4, first octet first in memory
    uint16_t port = 0;
    std::string name;  // display name in the system code page, at most 63 bytes
    friend bool operator==(const ServerEntry&, const ServerEntry&) = default;
};

std::array<uint8_t, 8> MakeServerListRequest(uint32_t userId);

enum class DirectoryReply {
    NotAReply,  // shorter than 4 bytes or another code: nothing more is done with it
    Malformed,  // a reply whose length does not match its count, or with count 0
    Accepted,
};
// Checks a datagram from the directory; on Accepted, entries holds its servers in order.
DirectoryReply ParseServerListReply(const uint8_t* data, size_t length, std::vector<ServerEntry>& entries);

// Each incoming server replaces every entry of the same address and goes to the end of the list.
void MergeServerEntries(std::vector<ServerEntry>& list, const std::vector<ServerEntry>& incoming);
