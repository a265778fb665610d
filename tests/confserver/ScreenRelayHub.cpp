/*
 * Runs one thread per adopted connection, which reads two opening records, looks for the
 * connection with the mirrored id pair and then copies bytes to it. The first end waits with an
 * entry in waiting_, the second puts its descriptor there, and the first then records both in
 * partnerOf_, which releases the second. lock_ guards this shared state and is not held while
 * bytes are read or copied. Of a pair, the thread that finishes last closes both descriptors.
 */
#include "ScreenRelayHub.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "net/Socket.h"

namespace confsrv {

namespace {

constexpr size_t kHelloSize = 24, kJoinSize = 28;

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads exactly `length` bytes, waiting at most `timeoutMs` for each piece.
bool ReadExactly(int fd, uint8_t* out, size_t length, int timeoutMs) {
    return plat::net::ReceiveExact(fd, out, length, timeoutMs) == 0;
}

bool WriteAll(int fd, const uint8_t* data, size_t length) {
    return plat::net::SendAll(fd, data, length) == 0;
}

}  // namespace

ScreenRelayHub::~ScreenRelayHub() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        // Shutdown wakes a thread blocked in recv but leaves the descriptor number taken, as that
        // thread still uses it.
        for (int fd : open_) shutdown(fd, SHUT_RDWR);
        // The threads are joined after the lock is released, because each needs it to finish.
        threads.swap(threads_);
    }
    paired_.notify_all();
    for (std::thread& t : threads) t.join();
}

// The first word counts the bytes after itself: 20 for the 24-byte hello.
bool ScreenRelayHub::StartsRelayHello(const uint8_t* bytes, size_t length) {
    return length >= 16 && U32(bytes) == kHelloSize - 4 && U32(bytes + 4) == 2 && U32(bytes + 8) == 12 &&
           U32(bytes + 12) == 2;
}

void ScreenRelayHub::Adopt(int fd) {
    // Splice treats any recv error but EINTR as the end, so on a non-blocking socket an idle
    // moment would end the relay.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) {
            close(fd);
            return;
        }
        // Threads that have served their connection are joined here, so a long-running hub keeps none.
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (finished_.erase(it->get_id())) {
                ended.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
        open_.push_back(fd);
        // Started under the lock, so a thread cannot enter its id in finished_ before threads_
        // holds it.
        threads_.emplace_back([this, fd] {
            Serve(fd);
            std::lock_guard<std::mutex> done(lock_);
            finished_.insert(std::this_thread::get_id());
        });
    }
    for (std::thread& t : ended) t.join();
}

size_t ScreenRelayHub::Threads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return threads_.size();
}

int ScreenRelayHub::PairsMade() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pairs_;
}

int ScreenRelayHub::OpenRelays() const {
    std::lock_guard<std::mutex> guard(lock_);
    return int(open_.size());
}

void ScreenRelayHub::Serve(int fd) {
    uint8_t records[kHelloSize + kJoinSize];
    bool ok = ReadExactly(fd, records, sizeof records, pairTimeoutMs_) &&
              StartsRelayHello(records, kHelloSize) && U32(records + 24) == kJoinSize - 4 &&
              U32(records + 28) == 2 && U32(records + 32) == 16 && U32(records + 36) == 2016;
    int partner = -1;
    bool first = false;  // this end came first: it answers both and splices one way, the other end the other
    if (ok) {
        const auto key = std::make_pair(U32(records + 40), U32(records + 44));
        // An end that sent (5, 9) looks for one waiting under (9, 5).
        const auto partnerKey = std::make_pair(key.second, key.first);
        std::unique_lock<std::mutex> guard(lock_);
        auto it = waiting_.find(partnerKey);
        // A value of 0 or more means that the waiting end already has a partner, which must not be
        // replaced.
        if (it != waiting_.end() && it->second < 0) {
            it->second = fd;
            partner = -2;  // filled in by the first end
            paired_.notify_all();
            paired_.wait(guard, [&] { return stopping_ || partnerOf_.count(fd); });
            if (partnerOf_.count(fd)) partner = partnerOf_[fd];
        } else if (!waiting_.count(key)) {
            waiting_[key] = -1;
            first = true;
            paired_.wait_for(guard, std::chrono::milliseconds(pairTimeoutMs_),
                             [&] { return stopping_ || waiting_[key] >= 0; });
            // Read under the lock even after a time-out, so a partner that arrived at the last
            // moment still counts.
            partner = waiting_[key];
            waiting_.erase(key);
            if (partner >= 0) {
                partnerOf_[partner] = fd;
                partnerOf_[fd] = partner;
                ++pairs_;
            }
            // All waiting threads share one condition variable, so all are woken and each tests
            // its own condition.
            paired_.notify_all();
        }
    }
    if (partner >= 0) {
        if (first) {
            const uint8_t answer[4] = {0, 0, 0, 0};
            WriteAll(fd, answer, 4);
            WriteAll(partner, answer, 4);
        }
        Splice(fd, partner);
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Shutting down both sockets ends the partner's Splice as well, whichever direction stopped
    // first.
    shutdown(fd, SHUT_RDWR);
    if (partner >= 0) shutdown(partner, SHUT_RDWR);
    // The descriptor is closed by the last of the pair to finish.
    auto self = partnerOf_.find(fd);
    if (self != partnerOf_.end() && partnerOf_.count(self->second)) {
        partnerOf_.erase(self);
        return;
    }
    if (self != partnerOf_.end()) partnerOf_.erase(self);
    if (partner >= 0) {
        close(partner);
        open_.erase(std::remove(open_.begin(), open_.end(), partner), open_.end());
    }
    close(fd);
    open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
}

void ScreenRelayHub::Splice(int from, int to) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !WriteAll(to, buffer, size_t(n))) return;
    }
}

}  // namespace confsrv
