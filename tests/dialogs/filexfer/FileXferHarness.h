#pragma once
// Test engines for file transfer: an engine that records its notices and answers offers by a policy, and
// an in-process relay between engines that can drop, duplicate and reorder packets from a seeded random
// source, driven on a manual clock (the test calls each engine's second).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FileCtrl.h"
#include "FilePacket.h"
#include "support/EventLog.h"

namespace xfertest {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

class TestEngine : public filexfer::CFileCtrl {
public:
    enum class Answer { kAccept, kRefuse, kIgnore };

    explicit TestEngine(uint32_t user) : CFileCtrl(false), user_(user) {}
    ~TestEngine() override { Shutdown(); }

    // Where packets go (length, bytes, peer); set by the relay or a network client.
    std::function<void(const uint8_t*, uint32_t, uint32_t)> send;
    Answer answer = Answer::kAccept;
    fs::path downloads;  // accepted offers are saved here under their offered name
    EventLog log;
    std::vector<filexfer::FileOffer> offers;
    std::vector<int> progress;  // receiving percents, in order

    int SendPacket(const uint8_t* data, uint32_t length, uint32_t peer) override {
        if (send) send(data, length, peer);
        return 0;
    }
    uint32_t User() const { return user_; }
    int Count(const std::string& prefix) {
        int n = 0;
        for (const auto& e : log.Events()) n += e.rfind(prefix, 0) == 0;
        return n;
    }

protected:
    void OnOffer(const filexfer::FileOffer& offer) override {
        offers.push_back(offer);
        log.Add("offer " + offer.name + " " + std::to_string(offer.size));
        if (answer == Answer::kAccept) AcceptOffer(offer, (downloads / offer.name).string());
        if (answer == Answer::kRefuse) RefuseOffer(offer);
    }
    void OnNewTransfer(uint32_t, const std::string& path, uint32_t size, uint32_t own, uint32_t peer,
                       bool sending) override {
        log.Add(std::string(sending ? "send" : "recv") + " new " + fs::path(path).filename().string() + " " +
                std::to_string(size) + " " + std::to_string(own) + ">" + std::to_string(peer));
    }
    void OnTransferStart(uint32_t, bool sending) override { Note("start", sending); }
    void OnTransferProgress(uint32_t, int percent, uint32_t, bool sending) override {
        if (!sending) progress.push_back(percent);
    }
    void OnTransferRefused(uint32_t, bool sending) override { Note("refused", sending); }
    void OnTransferInterrupted(uint32_t, bool sending) override { Note("interrupted", sending); }
    void OnTransferOver(uint32_t, bool sending) override { Note("over", sending); }
    void OnTransferError(uint32_t, bool sending) override { Note("error", sending); }

private:
    void Note(const char* what, bool sending) { log.Add(std::string(sending ? "send " : "recv ") + what); }
    uint32_t user_;
};

// Packets between engines, delivered when the test says so.
class Relay {
public:
    struct Packet {
        uint32_t from, to;
        Bytes bytes;
    };
    explicit Relay(uint32_t seed = 1) : random_(seed) {}
    double drop = 0, duplicate = 0;
    bool reorder = false;
    uint32_t gone = 0;  // this user's engine neither ticks nor gets or sends anything
    // Packets for which this answers true are dropped.
    std::function<bool(const filexfer::FilePacketHeader&)> filter;
    std::vector<Packet> seen;  // every packet handed to the relay, when recording
    bool record = false;

    void Attach(TestEngine& e) {
        engines_[e.User()] = &e;
        e.send = [this, &e](const uint8_t* d, uint32_t n, uint32_t peer) {
            std::lock_guard<std::mutex> g(m_);
            Packet p{e.User(), peer, Bytes(d, d + n)};
            if (record) seen.push_back(p);
            queue_.push_back(std::move(p));
        };
    }
    // Delivers until nothing is left in flight.
    void Flush() {
        for (int round = 0; round < 100; ++round) {
            std::vector<Packet> batch;
            {
                std::lock_guard<std::mutex> g(m_);
                batch.swap(queue_);
            }
            if (batch.empty()) return;
            if (reorder) std::shuffle(batch.begin(), batch.end(), random_);
            for (auto& p : batch) {
                if (p.from == gone || p.to == gone || Chance(drop) || Filtered(p)) continue;
                Deliver(p);
                if (Chance(duplicate)) Deliver(p);
            }
        }
    }
    // One second: each engine ticks in turn, with the relay flushed around them.
    void Second() {
        Flush();
        for (auto& [user, e] : engines_) {
            if (user == gone) continue;
            e->OnTimer();
            Flush();
        }
    }

private:
    bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    bool Filtered(const Packet& p) {
        filexfer::FilePacketHeader h;
        const uint8_t* payload = nullptr;
        return filter && filexfer::ParseFilePacket(p.bytes.data(), uint32_t(p.bytes.size()), &h, &payload) &&
               filter(h);
    }
    void Deliver(const Packet& p) {
        auto it = engines_.find(p.to);
        if (it != engines_.end()) it->second->OnRecv(p.bytes.data(), uint32_t(p.bytes.size()), p.from);
    }
    std::mt19937 random_;
    std::mutex m_;
    std::vector<Packet> queue_;
    std::map<uint32_t, TestEngine*> engines_;
};

inline Bytes Pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    std::mt19937 r(seed);
    for (auto& c : b) c = static_cast<uint8_t>(r());
    return b;
}
inline void WriteFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
inline Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace xfertest
