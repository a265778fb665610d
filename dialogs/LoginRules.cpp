/*
 * Holds the login rules that need no window: checking ids, ordering and listing servers,
 * formatting addresses and recognising web links. The functions share no state.
 */
#include "LoginRules.h"

#include <algorithm>
#include <cctype>

// Ten digits fit in 64 bits, so the sum cannot overflow before the range check. On failure *id is
// left unchanged.
bool ParseUserId(std::string_view text, uint32_t* id) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX || value < kFirstUserId) return false;
    *id = static_cast<uint32_t>(value);
    return true;
}

// A known server swaps places with the first: a, b, c becomes c, b, a when c is used. A new one
// shifts the rest back and drops the last.
void UseRecentServer(std::array<std::string, 8>& servers, const std::string& server) {
    for (size_t k = 0; k < servers.size(); ++k) {
        if (servers[k] == server) {
            std::swap(servers[k], servers[0]);
            return;
        }
    }
    std::move_backward(servers.begin(), servers.end() - 1, servers.end());
    servers[0] = server;
}

std::vector<std::string> ServerChoices(const std::array<std::string, 8>& servers, bool offerFindServer,
                                       const std::string& findServer) {
    std::vector<std::string> out;
    for (const std::string& s : servers)
        if (!s.empty()) out.push_back(s);
    if (offerFindServer && std::find(out.begin(), out.end(), findServer) == out.end())
        out.push_back(findServer);
    return out;
}

std::string DottedAddress(uint32_t addressNet) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i) out += '.';
        // The lowest byte comes first, so 0x0100007F gives 127.0.0.1.
        out += std::to_string(addressNet >> (8 * i) & 0xFF);
    }
    return out;
}

bool IsWebAddress(std::string_view url) {
    for (std::string_view prefix : {std::string_view("http://"), std::string_view("https://")}) {
        if (url.size() <= prefix.size()) continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(url[i])) == prefix[i];
        if (same) return true;
    }
    return false;
}
