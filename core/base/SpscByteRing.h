#pragma once
// A fixed-size first-in first-out byte ring for exactly one writing thread and one reading thread, without
// a lock: each side owns one position and publishes it to the other. Either side may work in place (the
// writer fills WriteSpan and commits it, the reader looks at the queued bytes and consumes them).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class SpscByteRing {
public:
    struct Span {
        uint8_t* data;
        size_t length;
    };

    // The capacity is rounded up to a power of two (at least 16); every byte of it can be queued.
    explicit SpscByteRing(size_t capacity);
    SpscByteRing(const SpscByteRing&) = delete;
    SpscByteRing& operator=(const SpscByteRing&) = delete;

    size_t Capacity() const { return mask_ + 1; }
    // Queued bytes. Exact on either side's own thread as far as its own position goes; elsewhere a snapshot.
    size_t Count() const {
        // The tail first: it never passes the head, so a head read after it is not below it.
        const size_t tail = tail_.load(std::memory_order_acquire);
        return head_.load(std::memory_order_acquire) - tail;
    }
    // Bytes written since construction, less any taken back by Unwrite: changes whenever bytes arrive.
    size_t Written() const { return head_.load(std::memory_order_acquire); }

    // Writer: the free room at the write position that lies in one piece (shorter than the whole free room
    // when that wraps around the end of the storage; empty when the ring is full).
    Span WriteSpan() const {
        // Acquire: the reader's reads of the bytes it freed are done before this side overwrites them.
        const size_t free =
            Capacity() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
        const size_t at = head_.load(std::memory_order_relaxed) & mask_;
        const size_t toEnd = Capacity() - at;
        return Span{storage_.get() + at, free < toEnd ? free : toEnd};
    }
    // Writer: publishes the first n bytes of the last WriteSpan.
    void Commit(size_t n) {
        // Release: the bytes written are visible to a reader that sees the new position.
        head_.store(head_.load(std::memory_order_relaxed) + n, std::memory_order_release);
    }
    // Writer: copies all length bytes in, or nothing (false) when they do not fit.
    bool Write(const void* data, size_t length) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (Capacity() - (head - tail_.load(std::memory_order_acquire)) < length) return false;
        CopyIn(head, static_cast<const uint8_t*>(data), length);
        head_.store(head + length, std::memory_order_release);
        return true;
    }
    // Writer: takes back the last n bytes written. The caller makes sure the reader neither reads nor
    // consumes them meanwhile (the reader may have seen them, and must not act on them).
    void Unwrite(size_t n) {
        head_.store(head_.load(std::memory_order_relaxed) - n, std::memory_order_release);
    }

    // Reader: the queued bytes at offset from the front that lie in one piece.
    Span ReadSpan(size_t offset = 0) const {
        const size_t tail = tail_.load(std::memory_order_relaxed) + offset;
        // Acquire: pairs with the writer's release in Commit/Write; the bytes before head are complete.
        const size_t queued = head_.load(std::memory_order_acquire) - tail;
        const size_t at = tail & mask_;
        const size_t toEnd = Capacity() - at;
        return Span{storage_.get() + at, queued < toEnd ? queued : toEnd};
    }
    // Reader: copies length queued bytes starting offset bytes from the front; the caller knows that many
    // are queued (Count()).
    void Peek(size_t offset, void* destination, size_t length) const {
        if (length == 0) return;
        const size_t at = (tail_.load(std::memory_order_relaxed) + offset) & mask_;
        const size_t first = Capacity() - at < length ? Capacity() - at : length;
        auto* dst = static_cast<uint8_t*>(destination);
        std::memcpy(dst, storage_.get() + at, first);
        std::memcpy(dst + first, storage_.get(), length - first);
    }
    // Reader: removes n queued bytes from the front.
    void Consume(size_t n) {
        // Release: this side's reads of the bytes are done before the writer may reuse their room.
        tail_.store(tail_.load(std::memory_order_relaxed) + n, std::memory_order_release);
    }
    // Reader: copies exactly length bytes out and removes them, or nothing (false) when fewer are queued.
    bool Read(void* destination, size_t length) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (head_.load(std::memory_order_acquire) - tail < length) return false;
        if (length == 0) return true;
        Peek(0, destination, length);
        tail_.store(tail + length, std::memory_order_release);
        return true;
    }

private:
    void CopyIn(size_t head, const uint8_t* src, size_t length) {
        if (length == 0) return;
        const size_t at = head & mask_;
        const size_t first = Capacity() - at < length ? Capacity() - at : length;
        std::memcpy(storage_.get() + at, src, first);
        std::memcpy(storage_.get(), src + first, length - first);
    }

    const size_t mask_;
    const std::unique_ptr<uint8_t[]> storage_;
    // Positions count bytes since construction and never wrap in practice (64-bit); the index into the
    // storage is the position masked. Each lives on its own cache line, so that the two threads do not
    // contend for one line.
    alignas(64) std::atomic<size_t> head_{0};  // written by the writer only
    alignas(64) std::atomic<size_t> tail_{0};  // written by the reader only
};
