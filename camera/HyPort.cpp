#include "FramePort.h"

namespace {
// Command codes for argument 1 and for any other argument; the code goes to byte 6, the address to byte 5.
constexpr const char* kFormat = "05 08 3A 00 A5 00 %.2X 00 00 00";
// clang-format off
constexpr FrameCodes kCodes[] = {
    {0x04, 0x04}, {0x24, 0x24},  // pan left start / stop
    {0x05, 0x05}, {0x25, 0x25},  // pan right
    {0x02, 0x02}, {0x22, 0x22},  // tilt up
    {0x03, 0x03}, {0x23, 0x23},  // tilt down
    {0x0C, 0x0C},                // aux
    {0x09, 0x08}, {0x29, 0x28},  // focus start / stop
    {0x0B, 0x0A}, {0x2B, 0x2A},  // iris
    {0x07, 0x06}, {0x27, 0x26},  // zoom
    {0x0D, 0x2D}, {0x0E, 0x2E}, {0x01, 0x21},  // switches 1 to 3
};
// clang-format on
}  // namespace

CHyPort::CHyPort(const std::string& configPath) : CFramePort({"HY", 9600, 15, 16}, configPath) {}

std::optional<std::string> CHyPort::FrameText(FrameOp op, bool one) const {
    return CodeFrame(kFormat, kCodes, op, one);
}
