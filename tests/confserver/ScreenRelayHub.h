#pragma once
// The conference server's side of desktop-share relays: takes over connections that introduced
// themselves as relays, pairs the two ends of one share by (sharer, viewer), answers both and copies
// bytes both ways (a slow reader slows its writer: nothing is buffered without bound). When one end
// closes, both are closed; an end that finds no partner in time is dropped.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace confsrv {

class ScreenRelayHub {
public:
    explicit ScreenRelayHub(int pairTimeoutMs = 30000) : pairTimeoutMs_(pairTimeoutMs) {}
    ~ScreenRelayHub();
    ScreenRelayHub(const ScreenRelayHub&) = delete;
    ScreenRelayHub& operator=(const ScreenRelayHub&) = delete;

    // True when `bytes` (the first bytes a connection sent, at least 16) start a relay hello.
    static bool StartsRelayHello(const uint8_t* bytes, size_t length);
    // Takes the connected socket (nothing of it read yet); the hub closes it.
    void Adopt(int fd);
    // Pairs made and relay connections open now (for tests).
    int PairsMade() const;
    int OpenRelays() const;
    // Connection threads not yet joined (finished ones are joined when the next connection comes).
    size_t Threads() const;

private:
    void Serve(int fd);
    void Splice(int from, int to);

    const int pairTimeoutMs_;
    mutable std::mutex lock_;
    std::condition_variable paired_;
    bool stopping_ = false;
    // Waiting ends by (own id, other id), with the partner's descriptor once it came (-1 until then).
    std::map<std::pair<uint32_t, uint32_t>, int> waiting_;
    std::map<int, int> partnerOf_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
    std::set<std::thread::id> finished_;  // threads of threads_ that have served their connection
    int pairs_ = 0;
};

}  // namespace confsrv
