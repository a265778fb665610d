/*
 * Moves text in and out of fixed-size wire fields, bounded by the field's size in both directions.
 */
#include "protocol/WireFields.h"

#include <cstring>

std::string GetFieldText(const uint8_t* field, size_t size) {
    const void* end = std::memchr(field, 0, size);
    const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - field) : size;
    return std::string(reinterpret_cast<const char*>(field), n);
}

void PutFieldText(uint8_t* field, size_t size, std::string_view text) {
    // With size 0, size - 1 would wrap to a huge limit.
    if (size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}
