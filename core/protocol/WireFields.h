#pragma once
// Loads and stores of the conference protocol's wire fields: little-endian words and fixed-size text
// fields, always through bytes (never packed structs laid over received data).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The text of a field of size bytes: up to its first zero byte or the end of the field.
std::string GetFieldText(const uint8_t* field, size_t size);
// Writes at most size - 1 bytes of text and zero-fills the rest of the field, its last byte included.
void PutFieldText(uint8_t* field, size_t size, std::string_view text);
