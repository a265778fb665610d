// The server directory's reply is outside input: any datagram must be sorted into not a reply, malformed
// or accepted without reading past its end, and accepted servers must merge into the list by address.
#include <cstddef>
#include <cstdint>
#include <set>

#include "ServerDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ServerEntry> entries;
    const DirectoryReply kind = ParseServerListReply(data, size, entries);
    if (kind != DirectoryReply::Accepted) return 0;
    if (entries.empty() || size != 5 + entries.size() * kServerEntrySize) __builtin_trap();
    std::vector<ServerEntry> list{{entries[0].addressNet, 1, "known"}};
    MergeServerEntries(list, entries);
    std::set<uint32_t> addresses;
    for (const ServerEntry& e : list) {
        if (e.name.size() > kServerNameField - 1) __builtin_trap();
        if (!addresses.insert(e.addressNet).second) __builtin_trap();  // one entry per address
    }
    return 0;
}
