// Frame texts take characters from "protocol.ini" (the camera address): conversion and placement must
// stay within their bounds whatever they are given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "HexFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
    PutFrameChar(text, data[0], static_cast<char>(data[1]));
    PutFrameWord(text, data[2], static_cast<uint16_t>(data[0] << 8 | data[1]));
    std::vector<uint8_t> bytes;
    if (ParseHexFrame(text, bytes) && bytes.size() > kMaxFrameBytes) __builtin_trap();
    return 0;
}
