/*
 * Converts the meeting header between its struct and seven consecutive 32-bit words.
 */
#include "protocol/MeetingHeader.h"

#include "protocol/WireFields.h"

void MeetingHeader::Write(uint8_t* out) const {
    PutLE32(out, code);
    PutLE32(out + 4, user);
    PutLE32(out + 8, meeting);
    PutLE32(out + 12, target);
    PutLE32(out + 16, reserved);
    PutLE32(out + 20, subType);
    PutLE32(out + 24, length);
}

bool MeetingHeader::Read(const uint8_t* record, size_t length, MeetingHeader* header) {
    if (length < kSize || length > kMaxRecord) return false;
    header->code = GetLE32(record);
    header->user = GetLE32(record + 4);
    header->meeting = GetLE32(record + 8);
    header->target = GetLE32(record + 12);
    header->reserved = GetLE32(record + 16);
    header->subType = GetLE32(record + 20);
    header->length = GetLE32(record + 24);
    // The first check keeps this subtraction from wrapping below zero. A 40-byte record may
    // announce up to 12 payload bytes; with 13 the result is false, though header is already
    // filled.
    return header->length <= length - kSize;
}
