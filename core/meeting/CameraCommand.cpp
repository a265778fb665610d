/*
 * Converts between the 24-byte record and its fields, both ways through a zeroed array of full
 * size.
 */
#include "meeting/CameraCommand.h"

#include <algorithm>
#include <cstring>

#include "protocol/WireFields.h"

CameraCommand CameraCommand::Parse(const void* record, int length) {
    std::array<uint8_t, kSize> bytes{};
    // Without the length test, -1 would become a huge size_t and 24 bytes would be read.
    if (record && length > 0) std::memcpy(bytes.data(), record, std::min(static_cast<size_t>(length), kSize));
    CameraCommand c;
    c.target = GetLE32(bytes.data() + kTargetOffset);
    c.numberText = GetFieldText(bytes.data() + kNumberOffset, kNumberSize);
    c.value = GetLE32(bytes.data() + kValueOffset);
    return c;
}

int CameraCommand::ParseNumber(std::string_view text) {
    int n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') break;
        // Capping at each digit keeps the product within int: at most 1,000,001 * 10 + 9. "23x"
        // gives 23.
        n = std::min(n * 10 + (ch - '0'), kMaxNumber + 1);
    }
    return n;
}

std::array<uint8_t, CameraCommand::kSize> CameraCommand::ToBytes() const {
    std::array<uint8_t, kSize> bytes{};
    PutLE32(bytes.data() + kTargetOffset, target);
    PutFieldText(bytes.data() + kNumberOffset, kNumberSize, numberText);
    PutLE32(bytes.data() + kValueOffset, value);
    return bytes;
}
