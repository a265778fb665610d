/*
 * Turns a byte block into printable symbols and back. Encode puts the data length in front, then
 * maps each three bytes to four 6-bit alphabet indexes. Decode reverses the mapping and uses the
 * stored length to drop the zero padding of the last group.
 */
#include "base/Radix64Codec.h"

#include <cstdint>
#include <cstring>
#include <vector>

const char Radix64Codec::kAlphabet[65] = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm9876543210+/";

int Radix64Codec::Value(char symbol) {
    const char* p = std::strchr(kAlphabet, symbol);
    // strchr also matches the terminating NUL, which is no symbol and would give index 64.
    return (p && symbol != '\0') ? static_cast<int>(p - kAlphabet) : -1;
}

bool Radix64Codec::Encode(const void* data, char* out, int* length) const {
    if (!length || *length < 0 || *length > kMaxEncodable || !data || !out) return false;
    const int n = *length;
    // Four bytes for the length and two spare zeros, so the last group can read three bytes: one
    // data byte makes 5, padded to 6, giving 8 symbols.
    std::vector<uint8_t> bytes(static_cast<size_t>(n) + 4 + 2, 0);
    const auto u = static_cast<uint32_t>(n);
    bytes[0] = static_cast<uint8_t>(u);
    bytes[1] = static_cast<uint8_t>(u >> 8);
    bytes[2] = static_cast<uint8_t>(u >> 16);
    bytes[3] = static_cast<uint8_t>(u >> 24);
    std::memcpy(bytes.data() + 4, data, static_cast<size_t>(n));
    const int symbols = EncodedLength(n);
    for (int group = 0; group < symbols / 4; ++group) {
        const uint8_t* b = bytes.data() + group * 3;
        // A data length of 1 starts with bytes 1, 0, 0, whose indexes 0, 16, 0, 0 give "QJQQ".
        uint32_t v = (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
        char* o = out + group * 4;
        o[0] = kAlphabet[(v >> 18) & 63];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    out[symbols] = '\0';
    *length = symbols;
    return true;
}

bool Radix64Codec::Decode(const char* text, void* out, int* length, int outCapacity) const {
    // The shortest accepted text, 8 symbols, yields 6 bytes, enough for the length field.
    if (!length || !text || !out || *length <= 5 || *length % 4 != 0) return false;
    const int symbols = *length;
    std::vector<uint8_t> bytes(static_cast<size_t>(symbols / 4) * 3);
    for (int group = 0; group < symbols / 4; ++group) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            int value = Value(text[group * 4 + k]);
            if (value < 0) return false;
            v = (v << 6) | static_cast<uint32_t>(value);
        }
        bytes[static_cast<size_t>(group) * 3] = static_cast<uint8_t>(v >> 16);
        bytes[static_cast<size_t>(group) * 3 + 1] = static_cast<uint8_t>(v >> 8);
        bytes[static_cast<size_t>(group) * 3 + 2] = static_cast<uint8_t>(v);
    }
    uint32_t declared =
        bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
    const size_t available = bytes.size() - 4;
    // A stored length beyond the decoded bytes is cut to what is there.
    const size_t n = declared < available ? declared : available;
    if (outCapacity < 0 || n > static_cast<size_t>(outCapacity)) return false;
    std::memcpy(out, bytes.data() + 4, n);
    *length = static_cast<int>(n);
    return true;
}
