#pragma once
// Loads and stores of the conference protocol's wire fields: little-endian words and fixed-size text
// fields, always through bytes (never packed structs laid over received data).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteOrder.h"

// The text of a field of size bytes: up to its first zero byte or the end of the field.
std::string GetFieldText(const uint8_t* field, size_t size);
// Writes at most size - 1 bytes of text and zero-fills the rest of the field, its last byte included.
void PutFieldText(uint8_t* field, size_t size, std::string_view text);
