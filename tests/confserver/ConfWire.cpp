/*
 * Converts between C++ values and the little-endian byte layouts of the conference protocol. The
 * integer and text helpers work on raw pointers, so the caller must supply enough bytes. The
 * record builders place fields through them at the header's offsets and return buffers they own. A
 * login or meeting record, or an id page, becomes the payload of MakeFrame to travel over TCP.
 */
#include "ConfWire.h"

#include <algorithm>
#include <cstring>

namespace confsrv {

uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // overflow when shifted by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string GetText(const uint8_t* field, size_t size) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(field, 0, size));
    // A field filled to its end without a NUL yields all size bytes.
    return std::string(reinterpret_cast<const char*>(field), end ? static_cast<size_t>(end - field) : size);
}

void PutText(uint8_t* field, size_t size, std::string_view text) {
    // With size 0, size - 1 below would wrap to a huge value.
    if (size == 0) return;
    // One byte stays reserved for the NUL: 40 characters in a 32-byte field keep 31.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

bool SecretEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    // Differences accumulate with no early exit, so timing does not reveal where the first
    // mismatch is.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

Bytes MakeFrame(uint32_t channel, const uint8_t* payload, size_t length) {
    Bytes frame(wire::kFrameHeader + length);
    // The length word leaves itself out: a 12-byte payload gives 20 in a 24-byte frame.
    PutU32(frame.data(), static_cast<uint32_t>(8 + length));
    PutU32(frame.data() + 4, channel);
    PutU32(frame.data() + 8, static_cast<uint32_t>(length));
    if (length) std::memcpy(frame.data() + wire::kFrameHeader, payload, length);
    return frame;
}

Bytes MakeLoginRecord(uint32_t code, uint32_t user, uint32_t argument) {
    Bytes rec(wire::kLoginSize, 0);
    PutU32(&rec[wire::kLoginCode], code);
    PutU32(&rec[wire::kLoginUser], user);
    PutU32(&rec[wire::kLoginArg], argument);
    return rec;
}

Bytes MakeMeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t target, uint32_t serial,
                        uint32_t subType, const uint8_t* payload, size_t length) {
    Bytes rec(wire::kMeetingHeader + length, 0);
    PutU32(&rec[wire::kMeetCode], code);
    PutU32(&rec[wire::kMeetUser], user);
    PutU32(&rec[wire::kMeetId], meeting);
    PutU32(&rec[wire::kMeetTarget], target);
    PutU32(&rec[wire::kMeetSerial], serial);
    PutU32(&rec[wire::kMeetSubType], subType);
    PutU32(&rec[wire::kMeetLength], static_cast<uint32_t>(length));
    if (length) std::memcpy(rec.data() + wire::kMeetingHeader, payload, length);
    return rec;
}

Bytes MakeIdPage(uint32_t page, uint32_t pageCount, const uint32_t* ids, size_t count) {
    // The cap keeps the last id, at offset 808, inside the 812-byte page.
    count = std::min(count, wire::kIdsPerPage);
    Bytes rec(wire::kIdPageSize, 0);
    PutU32(&rec[0], page);
    PutU32(&rec[4], pageCount);
    PutU32(&rec[8], static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) PutU32(&rec[12 + 4 * i], ids[i]);
    return rec;
}

std::vector<Bytes> MakeIdPages(const std::vector<uint32_t>& ids) {
    // Rounds up, with at least one page: 0 or 200 ids give 1, 201 give 2.
    const size_t pages = std::max<size_t>(1, (ids.size() + wire::kIdsPerPage - 1) / wire::kIdsPerPage);
    std::vector<Bytes> out;
    for (size_t p = 0; p < pages; ++p) {
        const size_t first = p * wire::kIdsPerPage;
        // The last page takes the remainder: 450 ids split into 200, 200 and 50.
        const size_t n = std::min(wire::kIdsPerPage, ids.size() - std::min(first, ids.size()));
        out.push_back(MakeIdPage(static_cast<uint32_t>(p + 1), static_cast<uint32_t>(pages),
                                 n ? ids.data() + first : nullptr, n));
    }
    return out;
}

}  // namespace confsrv
