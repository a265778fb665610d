#pragma once
// Loads and stores of wire words in either byte order, always through bytes (never a packed struct laid
// over received data), and ByteReader: a cursor over received bytes whose reads fail, never over-read,
// when the bytes run out.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t GetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint16_t GetU16BE(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t GetU32BE(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline void PutU16BE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutU32BE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Reads fields in order from a received block. A read that would pass the end fails: it returns zero (or
// copies nothing), the reader stays failed, and Ok() says so; check Ok() once after the last read.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    uint8_t U8() { return Take(1) ? data_[pos_ - 1] : 0; }
    uint16_t LE16() { return Take(2) ? GetLE16(data_ + pos_ - 2) : 0; }
    uint32_t LE32() { return Take(4) ? GetLE32(data_ + pos_ - 4) : 0; }
    uint16_t BE16() { return Take(2) ? GetU16BE(data_ + pos_ - 2) : 0; }
    uint32_t BE32() { return Take(4) ? GetU32BE(data_ + pos_ - 4) : 0; }
    // Copies n bytes into out; false (out untouched) when fewer remain.
    bool Bytes(void* out, size_t n) {
        if (!Take(n)) return false;
        if (n) std::memcpy(out, data_ + pos_ - n, n);
        return true;
    }
    // A view of the next n bytes, or null when fewer remain.
    const uint8_t* View(size_t n) { return Take(n) ? data_ + pos_ - n : nullptr; }
    bool Skip(size_t n) { return Take(n); }

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }

private:
    bool Take(size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};
