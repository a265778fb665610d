#pragma once
// The file-transfer packet: a 36-byte little-endian header and its payload, carried as the data of one
// user-to-user relay; building, checked parsing, and the plain file name of an offer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace filexfer {

enum class FilePacketType : uint8_t {
    kOffer = 1,
    kAccept = 2,
    kRefuse = 3,
    kBlock = 4,
    kCancel = 5,
    kAllReceived = 6,
    kRequest = 7,
    kError = 33,
};

constexpr uint32_t kHeaderSize = 36;
constexpr uint32_t kBlockSize = 1024;
constexpr uint32_t kMaxRequest = kBlockSize / 4;  // block numbers in one request
constexpr uint32_t kMaxFileSize = 0x7fffffffu;    // sizes are read as signed 32-bit numbers

struct FilePacketHeader {
    FilePacketType type{};
    uint32_t sourceHandle = 0;
    uint32_t destHandle = 0;
    uint32_t sourceUser = 0;
    uint32_t destUser = 0;
    uint32_t payloadLength = 0;  // filled by Build
    uint32_t word28 = 0;         // offer: block count; block: its number; request, all received: rate
    uint32_t word32 = 0;         // offer: file size; request, all received: percent
};

// The header followed by the payload.
std::vector<uint8_t> BuildFilePacket(FilePacketHeader header, const uint8_t* payload = nullptr,
                                     uint32_t length = 0);

// A received packet: false unless it holds the whole header, a first byte of 0 and a payload length
// within the bytes that arrived. *payload points into data.
bool ParseFilePacket(const uint8_t* data, uint32_t length, FilePacketHeader* header, const uint8_t** payload);

// Blocks of a file of that size: size / 1,024 rounded up.
uint32_t BlockCount(uint32_t size);

// The name an offer carries, reduced to a plain file name: the text up to its terminator, which must lie
// within the payload, after its last '/' or '\'; refused (nullopt) when it is empty, "." or "..", starts
// with a dot, holds a control character, or is longer than 255 bytes.
std::optional<std::string> PlainOfferName(const uint8_t* payload, uint32_t length);

}  // namespace filexfer
