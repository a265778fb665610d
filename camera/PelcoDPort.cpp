#include "FramePort.h"

namespace {
constexpr const char* kStop = "FF 00 00 00 00 00 00";
// Byte 1 takes the address, byte 6 the checksum.
// clang-format off
constexpr FrameChoice kFrames[] = {
    {"FF 00 00 04 30 30 00", "FF 00 00 04 30 30 00"},  // pan left
    {kStop, kStop},
    {"FF 00 00 02 30 30 00", "FF 00 00 02 30 30 00"},  // pan right
    {kStop, kStop},
    {"FF 00 00 08 30 30 00", "FF 00 00 08 30 30 00"},  // tilt up
    {kStop, kStop},
    {"FF 00 00 10 30 30 00", "FF 00 00 10 30 30 00"},  // tilt down
    {kStop, kStop},
    {"FF 00 00 03 00 01 00", "FF 00 00 03 00 01 00"},  // aux: set preset 1
    {"FF 00 00 80 30 30 00", "FF 00 01 00 30 30 00"},  // focus far / near
    {kStop, kStop},
    {"FF 00 02 00 30 30 00", "FF 00 04 00 30 30 00"},  // iris open / close
    {kStop, kStop},
    {"FF 00 00 20 30 30 00", "FF 00 00 40 30 30 00"},  // zoom tele / wide
    {kStop, kStop},
    {"FF 00 00 03 00 03 00", "FF 00 00 03 00 04 00"},  // set preset 3 / 4
    {"FF 00 00 03 00 05 00", "FF 00 00 03 00 06 00"},  // set preset 5 / 6
    {"FF 00 00 03 00 07 00", "FF 00 00 03 00 08 00"},  // set preset 7 / 8
};
// clang-format on
}  // namespace

CPelcoDPort::CPelcoDPort(const std::string& configPath) : CFramePort({"PELCO-D", 2400, 3, 4}, configPath) {}

std::optional<std::string> CPelcoDPort::FrameText(FrameOp op, bool one) const {
    return PickFrame(kFrames, op, one);
}

// Byte 6: the sum of bytes 1 to 5, modulo 256.
bool CPelcoDPort::Finish(std::vector<uint8_t>& b) const {
    if (b.size() != 7) return false;
    b[6] = static_cast<uint8_t>(b[1] + b[2] + b[3] + b[4] + b[5]);
    return true;
}
