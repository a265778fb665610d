/*
 * Builds and reads the directory's messages byte by byte, lowest byte first, so the codes and the
 * port do not depend on the machine's byte order. The functions keep no state: a parsed reply goes
 * to the caller, who can merge it into a list.
 */
#include "ServerDirectory.h"

#include <algorithm>
#include <cstring>

namespace {
uint32_t U32(const uint8_t* p) {
    // The top byte is widened to unsigned first, as shifting 128 or more by 24 would not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

std::array<uint8_t, 8> MakeServerListRequest(uint32_t userId) {
    std::array<uint8_t, 8> out{};
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(kServerListRequestCode >> (8 * i));
        // User id 258 becomes the bytes 2, 1, 0, 0.
        out[4 + i] = static_cast<uint8_t>(userId >> (8 * i));
    }
    return out;
}

DirectoryReply ParseServerListReply(const uint8_t* data, size_t length, std::vector<ServerEntry>& entries) {
    if (!data || length < 4 || U32(data) != kServerListReplyCode) return DirectoryReply::NotAReply;
    const size_t rest = length - 4;
    if (rest < 1) return DirectoryReply::Malformed;
    const size_t count = data[4];
    // Two servers need 1 + 72 * 2 = 145 bytes after the code. This exact match keeps the loop's
    // reads inside the datagram.
    if (count < 1 || rest != 1 + kServerEntrySize * count) return DirectoryReply::Malformed;
    // Cleared only after the checks, so a refused reply leaves the caller's entries as they were.
    entries.clear();
    for (size_t i = 0; i < count; ++i) {
        // In an entry the address is at 0, the port at 4 and the name at 8; bytes 6 and 7 are not
        // read.
        const uint8_t* e = data + 5 + i * kServerEntrySize;
        ServerEntry entry;
        std::memcpy(&entry.addressNet, e, 4);
        entry.port = static_cast<uint16_t>(e[4] | e[5] << 8);
        const char* name = reinterpret_cast<const char*>(e + 8);
        // A name without its terminator is cut, like one that fills the field.
        const void* end = std::memchr(name, 0, kServerNameField - 1);
        entry.name.assign(name, end ? static_cast<const char*>(end) - name : kServerNameField - 1);
        entries.push_back(std::move(entry));
    }
    return DirectoryReply::Accepted;
}

void MergeServerEntries(std::vector<ServerEntry>& list, const std::vector<ServerEntry>& incoming) {
    for (const ServerEntry& entry : incoming) {
        // Erasing before each append means that of two incoming entries with one address the later
        // stays.
        std::erase_if(list, [&](const ServerEntry& e) { return e.addressNet == entry.addressNet; });
        list.push_back(entry);
    }
}
