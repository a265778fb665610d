/*
 * Builds and parses the transfer packet and reduces offered names to plain ones; BuildFilePacket
 * and ParseFilePacket mirror each other, so a change of field order or offset belongs in both.
 */
#include "FilePacket.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace filexfer {

std::vector<uint8_t> BuildFilePacket(FilePacketHeader h, const uint8_t* payload, uint32_t length) {
    // Zero filling supplies the leading 0 byte that ParseFilePacket demands and bytes 2 to 7,
    // which it skips.
    std::vector<uint8_t> out(kHeaderSize + length, 0);
    out[1] = static_cast<uint8_t>(h.type);
    PutLE32(&out[8], h.sourceHandle);
    PutLE32(&out[12], h.destHandle);
    PutLE32(&out[16], h.sourceUser);
    PutLE32(&out[20], h.destUser);
    // The length argument is written; h.payloadLength is ignored.
    PutLE32(&out[24], length);
    PutLE32(&out[28], h.word28);
    PutLE32(&out[32], h.word32);
    if (length) std::memcpy(&out[kHeaderSize], payload, length);
    return out;
}

bool ParseFilePacket(const uint8_t* data, uint32_t length, FilePacketHeader* h, const uint8_t** payload) {
    ByteReader r(data, length);
    if (r.U8() != 0) return false;
    h->type = static_cast<FilePacketType>(r.U8());
    r.Skip(6);
    h->sourceHandle = r.LE32();
    h->destHandle = r.LE32();
    h->sourceUser = r.LE32();
    h->destUser = r.LE32();
    h->payloadLength = r.LE32();
    h->word28 = r.LE32();
    h->word32 = r.LE32();
    if (!r.Ok()) return false;
    *payload = r.View(h->payloadLength);
    return r.Ok();
}

uint32_t BlockCount(uint32_t size) {
    // 1,024 gives 1 and 1,025 gives 2; adding 1,023 before dividing could overflow near the top of
    // the range.
    return size / kBlockSize + (size % kBlockSize != 0);
}

std::optional<std::string> PlainOfferName(const uint8_t* payload, uint32_t length) {
    const void* end = payload ? std::memchr(payload, 0, length) : nullptr;
    if (!end) return std::nullopt;
    std::string name(reinterpret_cast<const char*>(payload), static_cast<const uint8_t*>(end) - payload);
    const size_t slash = name.find_last_of("/\\");
    // Cut before the checks, so they judge the last part: "a/.b" is refused, "a/b.txt" becomes
    // "b.txt".
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() || name.size() > 255 || name[0] == '.') return std::nullopt;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    return name;
}

}  // namespace filexfer
