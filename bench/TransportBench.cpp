// Frames per second through the meeting transport over loopback (sending: queue, sender thread, socket;
// receiving: socket, ring, parser thread, dealer), each beside a plain socket loop doing the same work in
// the same run (BM_PlainSendFrames, BM_PlainReceiveFrames), and the delay a priority-1 frame sees behind a
// queue of priority-2 video frames, against the same frame queued at priority 2.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/MeetingTransport.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> Body(uint32_t frameLength, uint32_t channel) {
    std::vector<uint8_t> body(frameLength, 0x5a);
    const uint32_t payload = frameLength - 8;
    std::memcpy(body.data(), &channel, 4);
    std::memcpy(body.data() + 4, &payload, 4);
    return body;
}

// One loopback connection: the server end reads (counting frames, noting when a channel-2 frame arrives)
// or writes batches of frames on request.
class Peer {
public:
    Peer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(listen_, 1);
        socklen_t len = sizeof sa;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = sa.sin_port;
        thread_ = std::thread([this] { Run(); });
    }
    ~Peer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    uint16_t Port() const { return port_; }

    std::atomic<bool> reading{true};
    std::atomic<uint64_t> frames{0};
    // Sleeps until n frames have been read.
    void WaitForFrames(uint64_t n) {
        target = n;
        for (uint64_t f; (f = frames.load()) < n;) frames.wait(f);
    }
    std::atomic<uint64_t> target{0};
    std::atomic<bool> markerSeen{false};
    Clock::time_point markerTime;
    Clock::time_point resumeTime;
    // Frames to write, and how many batches of them are wanted.
    std::vector<uint8_t> batch;
    std::atomic<int> batchesWanted{0};

private:
    void Run() {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) fd = ::accept(listen_, nullptr, nullptr);
        }
        std::vector<uint8_t> buf(1 << 16);
        uint8_t head[8];
        size_t headHave = 0;
        uint64_t bodyLeft = 0;
        bool wasReading = true;
        while (!stop_) {
            if (batchesWanted > 0) {
                size_t done = 0;
                while (done < batch.size()) {
                    ssize_t n = ::send(fd, batch.data() + done, batch.size() - done, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
                --batchesWanted;
                continue;
            }
            if (!reading) {
                wasReading = false;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            if (!wasReading) {
                resumeTime = Clock::now();
                wasReading = true;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0) continue;
            ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            // Walk the frames: length word and channel word, then skip the rest.
            for (ssize_t i = 0; i < n;) {
                if (bodyLeft > 0) {
                    size_t skip = std::min<uint64_t>(bodyLeft, static_cast<uint64_t>(n - i));
                    bodyLeft -= skip;
                    i += static_cast<ssize_t>(skip);
                    continue;
                }
                head[headHave++] = buf[static_cast<size_t>(i++)];
                if (headHave == 8) {
                    uint32_t length, channel;
                    std::memcpy(&length, head, 4);
                    std::memcpy(&channel, head + 4, 4);
                    bodyLeft = length - 4;
                    headHave = 0;
                    if (frames.fetch_add(1) + 1 == target.load()) frames.notify_all();
                    if (channel == 2) {
                        markerTime = Clock::now();
                        markerSeen = true;
                    }
                }
            }
        }
        if (fd >= 0) ::close(fd);
    }

    int listen_;
    uint16_t port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Counts frames and wakes the benchmark thread (which sleeps rather than spins, so that it takes no CPU
// from the threads it measures) once the count it waits for is reached. Only the parser thread counts: a
// plain store publishes the count, as cheap as the baseline's counter (no locked add per frame).
class CountingDealer : public IVUDPSocketDealer {
public:
    int OnFrame(const uint8_t*, uint32_t, uint32_t) override {
        const uint64_t n = frames.load(std::memory_order_relaxed) + 1;
        frames.store(n, std::memory_order_release);
        if (n == target.load(std::memory_order_acquire)) frames.notify_all();
        return 0;
    }
    void WaitFor(uint64_t n) {
        target = n;
        for (uint64_t f; (f = frames.load()) < n;) frames.wait(f);
    }
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> target{0};
};

// Frames per iteration: at least 1,000 and about 1 MB, so that small frames measure the stream and not
// the few thread wake-ups each iteration costs (the same batch for the transport and its baseline).
int Batch(uint32_t frameLength) {
    return std::max(1000, static_cast<int>((1u << 20) / (frameLength + 4)));
}

void Connect(MeetingTransport& t, Peer& peer) {
    t.Create();
    t.Connect(htonl(INADDR_LOOPBACK), peer.Port());
}

// A plain blocking client socket connected to the peer: the baselines.
int PlainConnect(Peer& peer) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = peer.Port();
    ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return fd;
}

// The peer's batch of Batch(frameLength) frames of frameLength bytes each, length words included.
void FillBatch(Peer& peer, uint32_t frameLength) {
    const auto body = Body(frameLength, 1);
    for (int i = 0; i < Batch(frameLength); ++i) {
        const uint8_t word[4] = {uint8_t(frameLength), uint8_t(frameLength >> 8), 0, 0};
        peer.batch.insert(peer.batch.end(), word, word + 4);
        peer.batch.insert(peer.batch.end(), body.begin(), body.end());
    }
}

void BM_SendFrames(benchmark::State& state) {
    const auto frameLength = static_cast<uint32_t>(state.range(0));
    const int batch = Batch(frameLength);
    Peer peer;
    MeetingTransport t;
    Connect(t, peer);
    const auto body = Body(frameLength, 1);
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) t.SendFrame(body.data(), frameLength, 1);
        expected += static_cast<uint64_t>(batch);
        peer.WaitForFrames(expected);
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
    state.SetBytesProcessed(static_cast<int64_t>(expected * (frameLength + 4)));
    t.Stop();
}
BENCHMARK(BM_SendFrames)->Arg(44)->Arg(8000)->UseRealTime();

void BM_ReceiveFrames(benchmark::State& state) {
    const auto frameLength = static_cast<uint32_t>(state.range(0));
    const int batch = Batch(frameLength);
    Peer peer;
    FillBatch(peer, frameLength);
    CountingDealer dealer;
    MeetingTransport t;
    t.SetDealer(&dealer, 0);
    Connect(t, peer);
    uint64_t expected = 0;
    for (auto _ : state) {
        expected += static_cast<uint64_t>(batch);
        dealer.target = expected;
        ++peer.batchesWanted;
        dealer.WaitFor(expected);
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
    state.SetBytesProcessed(static_cast<int64_t>(expected * (frameLength + 4)));
    t.Stop();
}
BENCHMARK(BM_ReceiveFrames)->Arg(44)->Arg(8000)->UseRealTime();

// Baseline: one blocking send per frame (length word and body in one buffer) on a plain socket.
void BM_PlainSendFrames(benchmark::State& state) {
    const auto frameLength = static_cast<uint32_t>(state.range(0));
    const int batch = Batch(frameLength);
    Peer peer;
    const int fd = PlainConnect(peer);
    std::vector<uint8_t> frame(4);
    const uint8_t word[4] = {uint8_t(frameLength), uint8_t(frameLength >> 8), 0, 0};
    std::memcpy(frame.data(), word, 4);
    const auto body = Body(frameLength, 1);
    frame.insert(frame.end(), body.begin(), body.end());
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            for (size_t done = 0; done < frame.size();) {
                ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        }
        expected += static_cast<uint64_t>(batch);
        peer.WaitForFrames(expected);
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
    state.SetBytesProcessed(static_cast<int64_t>(expected * (frameLength + 4)));
    ::close(fd);
}
BENCHMARK(BM_PlainSendFrames)->Arg(44)->Arg(8000)->UseRealTime();

// Baseline: a plain recv loop (64 KB reads) walking the length words in place and counting the frames.
void BM_PlainReceiveFrames(benchmark::State& state) {
    const auto frameLength = static_cast<uint32_t>(state.range(0));
    const int batch = Batch(frameLength);
    Peer peer;
    FillBatch(peer, frameLength);
    const int fd = PlainConnect(peer);
    std::vector<uint8_t> buf((1 << 16) + 4);
    size_t have = 0;
    uint64_t frames = 0, expected = 0;
    for (auto _ : state) {
        ++peer.batchesWanted;
        expected += static_cast<uint64_t>(batch);
        while (frames < expected) {
            ssize_t n = ::recv(fd, buf.data() + have, buf.size() - have, 0);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
            size_t at = 0;
            uint32_t length;
            while (have - at >= 4 && (std::memcpy(&length, buf.data() + at, 4), have - at - 4 >= length)) {
                at += 4 + length;
                ++frames;
            }
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
    state.SetBytesProcessed(static_cast<int64_t>(expected * (frameLength + 4)));
    ::close(fd);
}
BENCHMARK(BM_PlainReceiveFrames)->Arg(44)->Arg(8000)->UseRealTime();

// While the peer does not read, 1,000 video frames of 8,000 bytes (priority 2) fill the socket and the
// queue; then one 44-byte frame is queued at the priority given, the peer reads again, and the time from
// then until that frame reaches the peer is measured.
void BM_PriorityDelay(benchmark::State& state) {
    const auto priority = static_cast<int32_t>(state.range(0));
    constexpr int kVideoFrames = 1000;
    Peer peer;
    MeetingTransport t;
    Connect(t, peer);
    const auto video = Body(8000, 1);
    const auto marker = Body(44, 2);
    uint64_t total = 0;
    double queuedAtMarker = 0;
    for (auto _ : state) {
        peer.reading = false;
        peer.markerSeen = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int i = 0; i < kVideoFrames; ++i) t.SendFrame(video.data(), 8000, 2);
        // Let the sender fill the socket until it blocks.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queuedAtMarker += static_cast<double>(t.QueuedFrames());
        t.SendFrame(marker.data(), 44, priority);
        total += kVideoFrames + 1;
        peer.reading = true;
        while (!peer.markerSeen) std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(peer.markerTime - peer.resumeTime).count());
        while (peer.frames < total) std::this_thread::yield();
    }
    state.counters["queued_video_frames"] = queuedAtMarker / static_cast<double>(state.iterations());
    t.Stop();
}
BENCHMARK(BM_PriorityDelay)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
