#include "FramePort.h"

namespace {
constexpr const char* kStop = "A0 00 00 00 00 00 00 00";
// Byte 1 takes the address; bytes 6 and 7 the end byte and the checksum.
// clang-format off
constexpr FrameChoice kFrames[] = {
    {"A0 00 00 04 00 00 00 00", "A0 00 00 04 00 00 00 00"},  // pan left
    {kStop, kStop},
    {"A0 00 00 02 00 00 00 00", "A0 00 00 02 00 00 00 00"},  // pan right
    {kStop, kStop},
    {"A0 00 00 08 00 00 00 00", "A0 00 00 08 00 00 00 00"},  // tilt up
    {kStop, kStop},
    {"A0 00 00 10 00 00 00 00", "A0 00 00 10 00 00 00 00"},  // tilt down
    {kStop, kStop},
    {"A0 00 00 07 00 01 00 00", "A0 00 00 07 00 01 00 00"},  // aux: go to preset 1
    {"A0 00 02 00 00 00 00 00", "A0 00 01 00 00 00 00 00"},  // focus near / far
    {kStop, kStop},
    {"A0 00 04 00 00 00 00 00", "A0 00 08 00 00 00 00 00"},  // iris open / close
    {kStop, kStop},
    {"A0 00 00 20 00 00 00 00", "A0 00 00 40 00 00 00 00"},  // zoom tele / wide
    {kStop, kStop},
    {"A0 00 00 07 00 03 00 00", "A0 00 00 07 00 04 00 00"},  // go to preset 3 / 4
    {"A0 00 00 07 00 05 00 00", "A0 00 00 07 00 06 00 00"},  // go to preset 5 / 6
    {"A0 00 00 07 00 07 00 00", "A0 00 00 07 00 08 00 00"},  // go to preset 7 / 8
};
// clang-format on
}  // namespace

CPelcoPPort::CPelcoPPort(const std::string& configPath) : CFramePort({"PELCOP", 2400, 3, 4}, configPath) {}

std::optional<std::string> CPelcoPPort::FrameText(FrameOp op, bool one) const {
    return PickFrame(kFrames, op, one);
}

// Byte 6: the end byte 0xAF; byte 7: the exclusive-or of bytes 0 to 6.
bool CPelcoPPort::Finish(std::vector<uint8_t>& b) const {
    if (b.size() != 8) return false;
    b[6] = 0xAF;
    uint8_t x = 0;
    for (size_t i = 0; i < 7; ++i) x ^= b[i];
    b[7] = x;
    return true;
}
