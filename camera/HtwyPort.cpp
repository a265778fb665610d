#include "FramePort.h"

namespace {
constexpr const char* kHalt = "02 30 30 59 30 30 38 30 30 30 30 30 03";
// Bytes 1 and 2 take the address digits in their low halves. No frame is known for turning right or for
// zooming out: those operations answer false and send nothing (null) rather than move the head wrongly.
// clang-format off
constexpr FrameChoice kFrames[] = {
    {"02 30 30 59 30 30 45 30 30 30 30 30 03", "02 30 30 59 30 30 45 30 30 30 30 30 03"},  // pan left
    {kHalt, kHalt},
    {nullptr, nullptr},  // pan right
    {kHalt, kHalt},
    {"02 30 30 59 30 30 38 38 30 30 30 30 03", "02 30 30 59 30 30 38 38 30 30 30 30 03"},  // tilt up
    {"02 30 31 59 30 30 38 30 30 30 30 30 03", "02 30 31 59 30 30 38 30 30 30 30 30 03"},
    {"02 30 30 59 30 30 38 43 30 30 30 30 03", "02 30 30 59 30 30 38 43 30 30 30 30 03"},  // tilt down
    {"02 30 31 59 30 30 38 30 30 30 30 30 03", "02 30 31 59 30 30 38 30 30 30 30 30 03"},
    {"02 30 30 59 30 30 43 30 30 30 30 30 03", "02 30 30 59 30 30 43 30 30 30 30 30 03"},  // aux
    {"02 30 30 59 30 30 30 30 38 32 30 30 03", "02 30 30 59 30 30 30 30 38 33 30 30 03"},  // focus
    {"02 00 00 59 30 30 38 30 30 30 30 30 03", "02 00 00 59 30 30 38 30 30 30 30 30 03"},
    {"02 30 30 59 30 30 30 30 38 38 30 30 03", "02 30 30 59 30 30 30 30 38 43 30 30 03"},  // iris
    {"02 00 00 59 30 30 38 30 30 30 30 30 03", "02 00 00 59 30 30 38 30 30 30 30 30 03"},
    {"02 30 30 59 30 30 30 30 30 41 30 30 03", nullptr},  // zoom in / out
    {"02 00 00 59 30 30 38 30 30 30 30 30 03", kHalt},
    {"02 00 00 59 30 30 30 30 30 42 30 30 03", "02 30 00 59 30 30 38 30 30 30 30 30 03"},  // switch 1
    {"02 00 00 59 30 30 38 38 30 30 30 30 03", "02 00 00 59 30 30 38 30 30 30 30 30 03"},  // switch 2
    {"02 00 31 59 30 30 38 38 30 30 30 30 03", "02 30 31 59 30 30 38 30 30 30 30 30 03"},  // switch 3
};
// clang-format on
}  // namespace

CHtwyPort::CHtwyPort(const std::string& configPath) : CFramePort({"HTWY", 9600, 4, 7}, configPath) {}

std::optional<std::string> CHtwyPort::FrameText(FrameOp op, bool one) const {
    return PickFrame(kFrames, op, one);
}
