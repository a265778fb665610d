#include "FramePort.h"

namespace {
// Command codes for argument 1 and for any other argument; the code goes to byte 11, the address to
// byte 10. 0: true, nothing sent.
constexpr const char* kFormat = "FF FF FF FF 00 00 10 00 00 00 00 %.2X 00 EF EE EE";
// clang-format off
constexpr FrameCodes kCodes[] = {
    {0x96, 0x96}, {0x97, 0x97},  // pan left start / stop
    {0x98, 0x98}, {0x97, 0x97},  // pan right
    {0x92, 0x92}, {0x93, 0x93},  // tilt up
    {0x94, 0x94}, {0x93, 0x93},  // tilt down
    {0x9A, 0x9A},                // aux
    {0x8C, 0x8A}, {0x8B, 0x8B},  // focus start / stop
    {0x86, 0x88}, {0x87, 0x87},  // iris
    {0x8E, 0x90}, {0x8F, 0x8F},  // zoom
    {0xA0, 0xA1}, {0xA2, 0xA3}, {0x00, 0x00},  // switches 1 to 3
};
// clang-format on
}  // namespace

CSytyPort::CSytyPort(const std::string& configPath) : CFramePort({"SYTY", 9600, 30, 31}, configPath) {}

std::optional<std::string> CSytyPort::FrameText(FrameOp op, bool one) const {
    return CodeFrame(kFormat, kCodes, op, one);
}

// The aux and switch commands go to address 0; byte 12 is the exclusive-or of bytes 4 to 11.
bool CSytyPort::Finish(std::vector<uint8_t>& b) const {
    if (b.size() != 16) return false;
    if (b[11] == 0x9A || (b[11] >= 0xA0 && b[11] <= 0xA3)) b[10] = 0x00;
    uint8_t x = 0;
    for (size_t i = 4; i < 12; ++i) x ^= b[i];
    b[12] = x;
    return true;
}
