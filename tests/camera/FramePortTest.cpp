/*
 * Drives the serial camera protocol classes through ISerialPort and compares the bytes that come
 * out of a pseudo-terminal with frames built or written out here. Most tests hand a table of
 * operations to RunRows, which calls each one on a single port and reads the line after it; the
 * later tests look at the stored address, the line settings and ports that fail to open. The state
 * they share is protocol.ini in the data folder and the fixture's terminal. A test that needs a
 * stored address writes the ini before it creates the port, and sent bytes have to be read in the
 * order they went out, because leftovers would turn up in the next comparison.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <vector>

#include "CameraTestSupport.h"
#include "FramePort.h"
#include "PtyPort.h"

namespace {

using Op = std::function<bool(ISerialPort&)>;
using Bytes = std::vector<uint8_t>;

// Frames as the published protocols define them, built here independently of the library's tables.
namespace pelco_d {
// Command 1 bits.
constexpr uint8_t kFocusNear = 0x01, kIrisOpen = 0x02, kIrisClose = 0x04;
// Command 2 bits.
constexpr uint8_t kPanRight = 0x02, kPanLeft = 0x04, kTiltUp = 0x08, kTiltDown = 0x10, kZoomTele = 0x20,
                  kZoomWide = 0x40, kFocusFar = 0x80;
// The Pelco-D rows expect this command for the aux operation with preset 1 and for the three
// switches with presets 3 to 8, an odd number for on and the next even one for off.
constexpr uint8_t kSetPreset = 0x03;  // command 2 of the extended "set preset" command, preset in data 2
// The check byte is the sum of the five bytes after the leading 0xFF, modulo 256; the 0xFF itself
// is not counted. Tilt up at address 1 gives 01 + 00 + 08 + 30 + 30 = 69 in hexadecimal.
Bytes Frame(uint8_t address, uint8_t cmd1, uint8_t cmd2, uint8_t data1, uint8_t data2) {
    uint8_t sum = static_cast<uint8_t>((address + cmd1 + cmd2 + data1 + data2) % 256);
    return {0xFF, address, cmd1, cmd2, data1, data2, sum};
}
// Movement frames carry 0x30 in both data bytes. Stop frames carry zeros there, so they are built
// with Frame directly and not with this helper.
Bytes Move(uint8_t address, uint8_t cmd1, uint8_t cmd2) {
    return Frame(address, cmd1, cmd2, 0x30, 0x30);
}
}  // namespace pelco_d

namespace pelco_p {
// Data 1 bits.
constexpr uint8_t kFocusFar = 0x01, kFocusNear = 0x02, kIrisOpen = 0x04, kIrisClose = 0x08;
// Data 2 bits.
constexpr uint8_t kPanRight = 0x02, kPanLeft = 0x04, kTiltUp = 0x08, kTiltDown = 0x10, kZoomTele = 0x20,
                  kZoomWide = 0x40;
// Takes the place that the set-preset command has in the Pelco-D rows: aux and the switches use
// the same preset numbers, but here the number travels in data 4.
constexpr uint8_t kGotoPreset = 0x07;  // data 2 of "go to preset", preset in data 4
// The last byte is the xor of all seven bytes before it, including the 0xA0 and 0xAF markers,
// unlike the Pelco-D sum that leaves its start byte out. For pan left at address 1, A0 ^ 01 ^ 04 ^
// AF = 0A.
Bytes Frame(uint8_t address, uint8_t d1, uint8_t d2, uint8_t d3 = 0, uint8_t d4 = 0) {
    Bytes b = {0xA0, address, d1, d2, d3, d4, 0xAF};
    uint8_t x = 0;
    for (uint8_t v : b) x ^= v;
    b.push_back(x);
    return b;
}
}  // namespace pelco_p

// One operation with its expected return value and bytes. The two are checked separately, because
// an operation may return true and still send nothing, as saving a preset does, or return false
// and send nothing, as GetDevices does.
struct Row {
    const char* label;
    Op op;
    bool result;
    Bytes expected;  // empty: nothing goes out
};

// Runs each row and checks the bytes on the line. Where nothing should go out, a sentinel command that
// does send proves that nothing came before it.
void RunRows(ISerialPort& port, PtyPort& pty, const std::vector<Row>& rows, const Op& sentinel,
             const Bytes& sentinelBytes) {
    // The rows run in order on one port and one terminal, and each reads its own bytes before the
    // next starts. A wrong return value or frame is only an EXPECT failure, so the remaining rows
    // still run.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.op(port), row.result);
        if (!row.expected.empty()) {
            // Only the expected number of bytes is asked for, so surplus bytes from this operation
            // stay on the line and disturb a later comparison instead of this one.
            EXPECT_EQ(pty.Read(row.expected.size()), row.expected);
        } else {
            // A stray byte from the row would stand in front of the sentinel's frame and spoil the
            // comparison. The ASSERT leaves RunRows only, not the test that called it, so the
            // checks after the table still run.
            ASSERT_TRUE(sentinel(port));
            EXPECT_EQ(pty.Read(sentinelBytes.size()), sentinelBytes);
        }
    }
}

// GoogleTest builds a new fixture object for each test, so each one gets its own terminal with no
// bytes left over from the test before.
class FramePortTest : public ::testing::Test {
protected:
    // An empty text makes WriteIni delete the file, so an address stored by an earlier test can't
    // leak into this one. The tests that need an ini write it themselves afterwards.
    void SetUp() override { WriteIni(""); }
    PtyPort pty_;
};

// Runs without an ini file, so the frames are expected to carry the default address 1. The rows
// that send nothing use pan left stop as their sentinel, since it is known to produce a frame.
TEST_F(FramePortTest, PelcoDFramesFollowThePublishedCommandBits) {
    using namespace pelco_d;
    Owned<ISerialPort> port(new CPelcoDPort(IniPath()));
    // Pelco-D has no separate stop for each movement: clearing all command bits ends whatever is
    // running, so every stop row expects these same bytes, FF 01 00 00 00 00 01.
    const Bytes stop = Frame(1, 0, 0, 0, 0);
    // clang-format off
    std::vector<Row> rows = {
        {"pan left", [](ISerialPort& p) { return p.PanLeftStart(); }, true, Move(1, 0, kPanLeft)},
        {"pan left stop", [](ISerialPort& p) { return p.PanLeftStop(); }, true, stop},
        {"pan right", [](ISerialPort& p) { return p.PanRightStart(); }, true, Move(1, 0, kPanRight)},
        {"pan right stop", [](ISerialPort& p) { return p.PanRightStop(); }, true, stop},
        {"tilt up", [](ISerialPort& p) { return p.TiltUpStart(); }, true, Move(1, 0, kTiltUp)},
        {"tilt up stop", [](ISerialPort& p) { return p.TiltUpStop(); }, true, stop},
        {"tilt down", [](ISerialPort& p) { return p.TiltDownStart(); }, true, Move(1, 0, kTiltDown)},
        {"tilt down stop", [](ISerialPort& p) { return p.TiltDownStop(); }, true, stop},
        {"aux on", [](ISerialPort& p) { return p.AuxCommand(1); }, true, Frame(1, 0, kSetPreset, 0, 1)},
        {"aux off", [](ISerialPort& p) { return p.AuxCommand(0); }, true, Frame(1, 0, kSetPreset, 0, 1)},
        {"focus 1", [](ISerialPort& p) { return p.FocusStart(1); }, true, Move(1, 0, kFocusFar)},
        {"focus 0", [](ISerialPort& p) { return p.FocusStart(0); }, true, Move(1, kFocusNear, 0)},
        {"focus 2", [](ISerialPort& p) { return p.FocusStart(2); }, true, Move(1, kFocusNear, 0)},
        {"focus stop", [](ISerialPort& p) { return p.FocusStop(1); }, true, stop},
        {"iris 1", [](ISerialPort& p) { return p.IrisStart(1); }, true, Move(1, kIrisOpen, 0)},
        {"iris 0", [](ISerialPort& p) { return p.IrisStart(0); }, true, Move(1, kIrisClose, 0)},
        {"iris stop", [](ISerialPort& p) { return p.IrisStop(0); }, true, stop},
        {"zoom 1", [](ISerialPort& p) { return p.ZoomStart(1); }, true, Move(1, 0, kZoomTele)},
        {"zoom 0", [](ISerialPort& p) { return p.ZoomStart(0); }, true, Move(1, 0, kZoomWide)},
        {"zoom stop", [](ISerialPort& p) { return p.ZoomStop(1); }, true, stop},
        {"switch1 on", [](ISerialPort& p) { return p.AuxSwitch1(1); }, true, Frame(1, 0, kSetPreset, 0, 3)},
        {"switch1 off", [](ISerialPort& p) { return p.AuxSwitch1(0); }, true, Frame(1, 0, kSetPreset, 0, 4)},
        {"switch2 on", [](ISerialPort& p) { return p.AuxSwitch2(1); }, true, Frame(1, 0, kSetPreset, 0, 5)},
        {"switch2 off", [](ISerialPort& p) { return p.AuxSwitch2(0); }, true, Frame(1, 0, kSetPreset, 0, 6)},
        {"switch3 on", [](ISerialPort& p) { return p.AuxSwitch3(1); }, true, Frame(1, 0, kSetPreset, 0, 7)},
        {"switch3 off", [](ISerialPort& p) { return p.AuxSwitch3(0); }, true, Frame(1, 0, kSetPreset, 0, 8)},
        {"save preset", [](ISerialPort& p) { return p.SavePreset(1); }, true, {}},
        {"recall preset", [](ISerialPort& p) { return p.RecallPreset(1); }, true, {}},
        {"devices", [](ISerialPort& p) { int n = 0; return p.GetDevices(nullptr, &n); }, false, {}},
    };
    // clang-format on
    RunRows(
        *port, pty_, rows, [](ISerialPort& p) { return p.PanLeftStop(); }, stop);

    // The frames written out in full, and the address as two hexadecimal digits.
    ASSERT_TRUE(port->TiltUpStart());
    // A literal frame guards against a mistake in the Frame helper, which the rows alone would not
    // show if the library made the same one.
    EXPECT_EQ(pty_.Read(7), Hex("FF 01 00 08 30 30 69"));
    // The decimal number 12 becomes the digits "12", and those are read as hexadecimal, so the
    // address byte is 0x12 (18) and not 0x0C.
    ASSERT_FALSE(port->SetAddress(12));  // no "Address" key to store it in, but it is used
    ASSERT_TRUE(port->PanLeftStart());
    // The check byte follows the new address: 12 + 00 + 04 + 30 + 30 = 76 in hexadecimal.
    EXPECT_EQ(pty_.Read(7), Hex("FF 12 00 04 30 30 76"));
    // Nothing is sent here; the line holds the helper itself to the same literal.
    EXPECT_EQ(Move(0x12, 0, kPanLeft), Hex("FF 12 00 04 30 30 76"));
}

// Same scheme as the Pelco-D test, again with no ini and therefore address 1, but with eight-byte
// frames whose movement bits stand in data 1 and data 2 and which carry no speed values.
TEST_F(FramePortTest, PelcoPFramesFollowThePublishedCommandBits) {
    using namespace pelco_p;
    Owned<ISerialPort> port(new CPelcoPPort(IniPath()));
    // With all command bits clear the xor is A0 ^ 01 ^ AF = 0E, which the literal at the end of
    // this test confirms.
    const Bytes stop = Frame(1, 0, 0);
    // clang-format off
    std::vector<Row> rows = {
        {"pan left", [](ISerialPort& p) { return p.PanLeftStart(); }, true, Frame(1, 0, kPanLeft)},
        {"pan left stop", [](ISerialPort& p) { return p.PanLeftStop(); }, true, stop},
        {"pan right", [](ISerialPort& p) { return p.PanRightStart(); }, true, Frame(1, 0, kPanRight)},
        {"pan right stop", [](ISerialPort& p) { return p.PanRightStop(); }, true, stop},
        {"tilt up", [](ISerialPort& p) { return p.TiltUpStart(); }, true, Frame(1, 0, kTiltUp)},
        {"tilt up stop", [](ISerialPort& p) { return p.TiltUpStop(); }, true, stop},
        {"tilt down", [](ISerialPort& p) { return p.TiltDownStart(); }, true, Frame(1, 0, kTiltDown)},
        {"tilt down stop", [](ISerialPort& p) { return p.TiltDownStop(); }, true, stop},
        {"aux on", [](ISerialPort& p) { return p.AuxCommand(1); }, true, Frame(1, 0, kGotoPreset, 0, 1)},
        {"aux off", [](ISerialPort& p) { return p.AuxCommand(0); }, true, Frame(1, 0, kGotoPreset, 0, 1)},
        {"focus 1", [](ISerialPort& p) { return p.FocusStart(1); }, true, Frame(1, kFocusNear, 0)},
        {"focus 0", [](ISerialPort& p) { return p.FocusStart(0); }, true, Frame(1, kFocusFar, 0)},
        {"focus stop", [](ISerialPort& p) { return p.FocusStop(1); }, true, stop},
        {"iris 1", [](ISerialPort& p) { return p.IrisStart(1); }, true, Frame(1, kIrisOpen, 0)},
        {"iris 0", [](ISerialPort& p) { return p.IrisStart(0); }, true, Frame(1, kIrisClose, 0)},
        {"iris stop", [](ISerialPort& p) { return p.IrisStop(1); }, true, stop},
        {"zoom 1", [](ISerialPort& p) { return p.ZoomStart(1); }, true, Frame(1, 0, kZoomTele)},
        {"zoom -1", [](ISerialPort& p) { return p.ZoomStart(-1); }, true, Frame(1, 0, kZoomWide)},
        {"zoom stop", [](ISerialPort& p) { return p.ZoomStop(0); }, true, stop},
        {"switch1 on", [](ISerialPort& p) { return p.AuxSwitch1(1); }, true, Frame(1, 0, kGotoPreset, 0, 3)},
        {"switch1 off", [](ISerialPort& p) { return p.AuxSwitch1(0); }, true, Frame(1, 0, kGotoPreset, 0, 4)},
        {"switch2 on", [](ISerialPort& p) { return p.AuxSwitch2(1); }, true, Frame(1, 0, kGotoPreset, 0, 5)},
        {"switch2 off", [](ISerialPort& p) { return p.AuxSwitch2(0); }, true, Frame(1, 0, kGotoPreset, 0, 6)},
        {"switch3 on", [](ISerialPort& p) { return p.AuxSwitch3(1); }, true, Frame(1, 0, kGotoPreset, 0, 7)},
        {"switch3 off", [](ISerialPort& p) { return p.AuxSwitch3(0); }, true, Frame(1, 0, kGotoPreset, 0, 8)},
        {"save preset", [](ISerialPort& p) { return p.SavePreset(2); }, true, {}},
    };
    // clang-format on
    RunRows(
        *port, pty_, rows, [](ISerialPort& p) { return p.PanLeftStop(); }, stop);
    ASSERT_TRUE(port->PanLeftStart());
    // Written out by hand so that the xor in the helper is checked too. The table has read
    // everything it sent, so these eight bytes are the first on the line.
    EXPECT_EQ(pty_.Read(8), Hex("A0 01 00 04 00 00 AF 0A"));
    ASSERT_TRUE(port->TiltDownStop());
    EXPECT_EQ(pty_.Read(8), Hex("A0 01 00 00 00 00 AF 0E"));
}

// Byte positions count from zero: the address is the sixth byte of ten and the code the seventh.
// The stored text 12 is expected as the byte 0x12.
TEST_F(FramePortTest, HyFramesCarryAddressAndCodeInBytesFiveAndSix) {
    WriteIni("[HY]\nAddress=12\n");
    Owned<ISerialPort> port(new CHyPort(IniPath()));
    // HY frames have no check byte, so only the code differs between rows. A stop or switch-off
    // code is its start code plus 0x20, for example 0x04 for pan left and 0x24 for its stop, so a
    // stop here names the movement it ends, unlike the Pelco ones.
    auto hy = [](uint8_t code) { return Bytes{0x05, 0x08, 0x3A, 0x00, 0xA5, 0x12, code, 0, 0, 0}; };
    // clang-format off
    std::vector<Row> rows = {
        {"tilt up", [](ISerialPort& p) { return p.TiltUpStart(); }, true, hy(0x02)},
        {"tilt up stop", [](ISerialPort& p) { return p.TiltUpStop(); }, true, hy(0x22)},
        {"tilt down", [](ISerialPort& p) { return p.TiltDownStart(); }, true, hy(0x03)},
        {"tilt down stop", [](ISerialPort& p) { return p.TiltDownStop(); }, true, hy(0x23)},
        {"pan left", [](ISerialPort& p) { return p.PanLeftStart(); }, true, hy(0x04)},
        {"pan left stop", [](ISerialPort& p) { return p.PanLeftStop(); }, true, hy(0x24)},
        {"pan right", [](ISerialPort& p) { return p.PanRightStart(); }, true, hy(0x05)},
        {"pan right stop", [](ISerialPort& p) { return p.PanRightStop(); }, true, hy(0x25)},
        {"aux", [](ISerialPort& p) { return p.AuxCommand(0); }, true, hy(0x0C)},
        {"focus 1", [](ISerialPort& p) { return p.FocusStart(1); }, true, hy(0x09)},
        {"focus 0", [](ISerialPort& p) { return p.FocusStart(0); }, true, hy(0x08)},
        {"focus stop 1", [](ISerialPort& p) { return p.FocusStop(1); }, true, hy(0x29)},
        {"focus stop 0", [](ISerialPort& p) { return p.FocusStop(0); }, true, hy(0x28)},
        {"iris 1", [](ISerialPort& p) { return p.IrisStart(1); }, true, hy(0x0B)},
        {"iris 0", [](ISerialPort& p) { return p.IrisStart(0); }, true, hy(0x0A)},
        {"iris stop 1", [](ISerialPort& p) { return p.IrisStop(1); }, true, hy(0x2B)},
        {"iris stop 0", [](ISerialPort& p) { return p.IrisStop(0); }, true, hy(0x2A)},
        {"zoom 1", [](ISerialPort& p) { return p.ZoomStart(1); }, true, hy(0x07)},
        {"zoom 0", [](ISerialPort& p) { return p.ZoomStart(0); }, true, hy(0x06)},
        {"zoom stop 1", [](ISerialPort& p) { return p.ZoomStop(1); }, true, hy(0x27)},
        {"zoom stop 0", [](ISerialPort& p) { return p.ZoomStop(0); }, true, hy(0x26)},
        {"switch1 on", [](ISerialPort& p) { return p.AuxSwitch1(1); }, true, hy(0x0D)},
        {"switch1 off", [](ISerialPort& p) { return p.AuxSwitch1(0); }, true, hy(0x2D)},
        {"switch2 on", [](ISerialPort& p) { return p.AuxSwitch2(1); }, true, hy(0x0E)},
        {"switch2 off", [](ISerialPort& p) { return p.AuxSwitch2(0); }, true, hy(0x2E)},
        {"switch3 on", [](ISerialPort& p) { return p.AuxSwitch3(1); }, true, hy(0x01)},
        {"switch3 off", [](ISerialPort& p) { return p.AuxSwitch3(0); }, true, hy(0x21)},
    };
    // clang-format on
    RunRows(
        *port, pty_, rows, [](ISerialPort& p) { return p.PanLeftStop(); }, hy(0x24));
    // Succeeds because the ini has an Address key under [HY] to store the value in. The very next
    // frame has to use it, without a new port being created.
    ASSERT_TRUE(port->SetAddress(1));
    ASSERT_TRUE(port->TiltUpStart());
    EXPECT_EQ(pty_.Read(10), Hex("05 08 3A 00 A5 01 02 00 00 00"));
}

// HTWY frames are 13 bytes between 02 and 03, mostly ASCII characters. Pan right start and zoom 0
// are expected to return false and leave the line silent, which RunRows shows with the halt frame
// as sentinel.
TEST_F(FramePortTest, HtwyFramesAndTheTwoMissingOnesSendNothing) {
    WriteIni("[HTWY]\nAddress=12\n");
    Owned<ISerialPort> port(new CHtwyPort(IniPath()));
    // The address 12 is written as two characters, '1' and '2', so bytes 1 and 2 are 31 32 and not
    // a single 0x12 as in the other protocols.
    const Bytes halt = Hex("02 31 32 59 30 30 38 30 30 30 30 30 03");
    // Differs from halt only in bytes 1 and 2, which hold 01 02 instead of the characters of the
    // stored address. The rows tell the two apart: zoom stop 1 expects this frame, zoom stop 0
    // expects halt.
    const Bytes plainHalt = Hex("02 01 02 59 30 30 38 30 30 30 30 30 03");
    // clang-format off
    std::vector<Row> rows = {
        {"tilt up", [](ISerialPort& p) { return p.TiltUpStart(); }, true, Hex("02 31 32 59 30 30 38 38 30 30 30 30 03")},
        {"tilt up stop", [](ISerialPort& p) { return p.TiltUpStop(); }, true, halt},
        {"tilt down", [](ISerialPort& p) { return p.TiltDownStart(); }, true, Hex("02 31 32 59 30 30 38 43 30 30 30 30 03")},
        {"tilt down stop", [](ISerialPort& p) { return p.TiltDownStop(); }, true, halt},
        {"pan left", [](ISerialPort& p) { return p.PanLeftStart(); }, true, Hex("02 31 32 59 30 30 45 30 30 30 30 30 03")},
        {"pan left stop", [](ISerialPort& p) { return p.PanLeftStop(); }, true, halt},
        {"pan right", [](ISerialPort& p) { return p.PanRightStart(); }, false, {}},
        {"pan right stop", [](ISerialPort& p) { return p.PanRightStop(); }, true, halt},
        {"aux", [](ISerialPort& p) { return p.AuxCommand(1); }, true, Hex("02 31 32 59 30 30 43 30 30 30 30 30 03")},
        {"focus 1", [](ISerialPort& p) { return p.FocusStart(1); }, true, Hex("02 31 32 59 30 30 30 30 38 32 30 30 03")},
        {"focus 0", [](ISerialPort& p) { return p.FocusStart(0); }, true, Hex("02 31 32 59 30 30 30 30 38 33 30 30 03")},
        {"focus stop", [](ISerialPort& p) { return p.FocusStop(0); }, true, plainHalt},
        {"iris 1", [](ISerialPort& p) { return p.IrisStart(1); }, true, Hex("02 31 32 59 30 30 30 30 38 38 30 30 03")},
        {"iris 0", [](ISerialPort& p) { return p.IrisStart(0); }, true, Hex("02 31 32 59 30 30 30 30 38 43 30 30 03")},
        {"iris stop", [](ISerialPort& p) { return p.IrisStop(1); }, true, plainHalt},
        {"zoom 1", [](ISerialPort& p) { return p.ZoomStart(1); }, true, Hex("02 31 32 59 30 30 30 30 30 41 30 30 03")},
        {"zoom 0", [](ISerialPort& p) { return p.ZoomStart(0); }, false, {}},
        {"zoom stop 1", [](ISerialPort& p) { return p.ZoomStop(1); }, true, plainHalt},
        {"zoom stop 0", [](ISerialPort& p) { return p.ZoomStop(0); }, true, halt},
        {"switch1 on", [](ISerialPort& p) { return p.AuxSwitch1(1); }, true, Hex("02 01 02 59 30 30 30 30 30 42 30 30 03")},
        {"switch1 off", [](ISerialPort& p) { return p.AuxSwitch1(0); }, true, Hex("02 31 02 59 30 30 38 30 30 30 30 30 03")},
        {"switch2 on", [](ISerialPort& p) { return p.AuxSwitch2(1); }, true, Hex("02 01 02 59 30 30 38 38 30 30 30 30 03")},
        {"switch2 off", [](ISerialPort& p) { return p.AuxSwitch2(0); }, true, plainHalt},
        {"switch3 on", [](ISerialPort& p) { return p.AuxSwitch3(1); }, true, Hex("02 01 32 59 30 30 38 38 30 30 30 30 03")},
        {"switch3 off", [](ISerialPort& p) { return p.AuxSwitch3(0); }, true, halt},
    };
    // clang-format on
    RunRows(
        *port, pty_, rows, [](ISerialPort& p) { return p.PanLeftStop(); }, halt);
}

// Expects one stop code for both directions of an axis, such as 0x93 after tilt up and tilt down.
// Aux and the first two switches go to address 0 whatever is stored, and switch 3 returns true but
// sends nothing.
TEST_F(FramePortTest, SytyFramesCarryTheCheckByteAndSendSwitchesToAddressZero) {
    // Built from the frame layout: bytes 4 to 11 xor-ed into byte 12.
    auto syty = [](uint8_t address, uint8_t code) {
        // The address is byte 10 and the code byte 11. Byte 12 starts at zero because the loop
        // below accumulates the check value in it.
        Bytes b = {0xFF, 0xFF, 0xFF,    0xFF, 0x00, 0x00, 0x10, 0x00,
                   0x00, 0x00, address, code, 0,    0xEF, 0xEE, 0xEE};
        // The four leading FF bytes and the three closing bytes stay outside the check. For tilt
        // up at address 1 the non-zero bytes give 10 ^ 01 ^ 92 = 83, the value in the first row's
        // literal.
        for (size_t i = 4; i < 12; ++i) b[12] ^= b[i];
        return b;
    };
    WriteIni("[SYTY]\nAddress=01\n");
    Owned<ISerialPort> port(new CSytyPort(IniPath()));
    // clang-format off
    std::vector<Row> rows = {
        {"tilt up", [](ISerialPort& p) { return p.TiltUpStart(); }, true, Hex("FF FF FF FF 00 00 10 00 00 00 01 92 83 EF EE EE")},
        {"tilt up stop", [](ISerialPort& p) { return p.TiltUpStop(); }, true, syty(1, 0x93)},
        {"tilt down", [](ISerialPort& p) { return p.TiltDownStart(); }, true, syty(1, 0x94)},
        {"tilt down stop", [](ISerialPort& p) { return p.TiltDownStop(); }, true, syty(1, 0x93)},
        {"pan left", [](ISerialPort& p) { return p.PanLeftStart(); }, true, syty(1, 0x96)},
        {"pan left stop", [](ISerialPort& p) { return p.PanLeftStop(); }, true, syty(1, 0x97)},
        {"pan right", [](ISerialPort& p) { return p.PanRightStart(); }, true, syty(1, 0x98)},
        {"pan right stop", [](ISerialPort& p) { return p.PanRightStop(); }, true, syty(1, 0x97)},
        {"aux", [](ISerialPort& p) { return p.AuxCommand(1); }, true, syty(0, 0x9A)},
        {"focus 1", [](ISerialPort& p) { return p.FocusStart(1); }, true, syty(1, 0x8C)},
        {"focus 0", [](ISerialPort& p) { return p.FocusStart(0); }, true, syty(1, 0x8A)},
        {"focus stop", [](ISerialPort& p) { return p.FocusStop(1); }, true, syty(1, 0x8B)},
        {"iris 1", [](ISerialPort& p) { return p.IrisStart(1); }, true, syty(1, 0x86)},
        {"iris 0", [](ISerialPort& p) { return p.IrisStart(0); }, true, syty(1, 0x88)},
        {"iris stop", [](ISerialPort& p) { return p.IrisStop(0); }, true, syty(1, 0x87)},
        {"zoom 1", [](ISerialPort& p) { return p.ZoomStart(1); }, true, syty(1, 0x8E)},
        {"zoom 0", [](ISerialPort& p) { return p.ZoomStart(0); }, true, syty(1, 0x90)},
        {"zoom stop", [](ISerialPort& p) { return p.ZoomStop(1); }, true, syty(1, 0x8F)},
        {"switch1 on", [](ISerialPort& p) { return p.AuxSwitch1(1); }, true, syty(0, 0xA0)},
        {"switch1 off", [](ISerialPort& p) { return p.AuxSwitch1(0); }, true, syty(0, 0xA1)},
        {"switch2 on", [](ISerialPort& p) { return p.AuxSwitch2(1); }, true, syty(0, 0xA2)},
        {"switch2 off", [](ISerialPort& p) { return p.AuxSwitch2(0); }, true, syty(0, 0xA3)},
        {"switch3 on", [](ISerialPort& p) { return p.AuxSwitch3(1); }, true, {}},
        {"switch3 off", [](ISerialPort& p) { return p.AuxSwitch3(0); }, true, {}},
    };
    // clang-format on
    RunRows(
        *port, pty_, rows, [](ISerialPort& p) { return p.PanLeftStop(); }, syty(1, 0x97));
    // Checks the helper by hand for address 0: 10 ^ 00 ^ 9A = 8A.
    EXPECT_EQ(syty(0, 0x9A)[12], 0x8A);
    ASSERT_TRUE(port->SetAddress(12));
    ASSERT_TRUE(port->TiltUpStart());
    Bytes frame = pty_.Read(16);
    // Stops the test on a short read, because the next line indexes the vector without a bounds
    // check.
    ASSERT_EQ(frame.size(), 16u);
    // The check byte has to be worked out again after the address change: 10 ^ 12 ^ 92 = 90.
    EXPECT_EQ(frame[12], 0x90);
}

// The stored text is read as hexadecimal: a single digit stands for itself, so "5" gives 0x05, and
// of a longer text the first two characters count, so "123" gives 0x12. Text that isn't
// hexadecimal, like "Z1", makes the operation return false.
TEST_F(FramePortTest, StoredAddressIsUsedAsTwoHexDigits) {
    struct Case {
        const char* stored;
        int byte;  // -1: no frame can be built
    } cases[] = {{"", 0x01}, {"5", 0x05}, {"123", 0x12}, {"1F", 0x1F}, {"07", 0x07}, {"Z1", -1}};
    // Each case gets a newly written ini and a new port, so no address carries over from the case
    // before. The unusable address comes last, which leaves it in the file for the checks after
    // the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteIni(std::string("[PELCO-D]\nAddress=") + c.stored + "\n");
        Owned<ISerialPort> port(new CPelcoDPort(IniPath()));
        if (c.byte < 0) {
            EXPECT_FALSE(port->PanLeftStop());
            // There is no frame to read in this case; whether the line really stayed silent is
            // shown by the read at the end of the test.
            continue;
        }
        ASSERT_TRUE(port->PanLeftStop());
        EXPECT_EQ(pty_.Read(7), pelco_d::Frame(static_cast<uint8_t>(c.byte), 0, 0, 0, 0));
    }
    // The unusable address sent nothing: after a good one is set, its frame is the first on the line.
    Owned<ISerialPort> port(new CPelcoDPort(IniPath()));
    // Works although the file still holds the unusable "Z1", since it is enough that the key
    // exists; its old value is replaced.
    ASSERT_TRUE(port->SetAddress(2));
    // The value is stored with two digits, 02 and not 2, and the rest of the file is compared byte
    // for byte.
    EXPECT_EQ(ReadIni(), "[PELCO-D]\nAddress=02\n");
    ASSERT_TRUE(port->PanLeftStop());
    EXPECT_EQ(pty_.Read(7), pelco_d::Frame(0x02, 0, 0, 0, 0));
}

TEST_F(FramePortTest, SetAddressKeepsZeroToSixtyThreeAndStoresOnlyAnExistingKey) {
    // The comment line, the extra key and the second section are there to show that storing an
    // address leaves its surroundings alone. [HY] deliberately lacks an Address key for the second
    // half of the test.
    WriteIni("; cameras\n[PELCO-D]\nAddress=05\nOther=x\n[HY]\nSpeed=1\n");
    Owned<ISerialPort> pelco(new CPelcoDPort(IniPath()));
    // 64 and -1 are the first values outside the accepted range on either side. A refused value
    // must not replace the address in use, so the frame that follows still carries 0x05.
    EXPECT_FALSE(pelco->SetAddress(64));
    EXPECT_FALSE(pelco->SetAddress(-1));
    ASSERT_TRUE(pelco->PanLeftStop());
    EXPECT_EQ(pty_.Read(7), pelco_d::Frame(0x05, 0, 0, 0, 0));
    EXPECT_TRUE(pelco->SetAddress(12));
    // Only the text after "Address=" changes; the order of lines, the comment and the other
    // section stay as they were.
    EXPECT_EQ(ReadIni(), "; cameras\n[PELCO-D]\nAddress=12\nOther=x\n[HY]\nSpeed=1\n");

    // HY has a section but no "Address" key: false, the file stays, yet the address is used.
    Owned<ISerialPort> hy(new CHyPort(IniPath()));
    // The return value tells whether the address was stored, not whether it took effect, so a
    // caller can't take false to mean that the old address is still in use. An out-of-range value
    // also returns false, but there the old address does stay.
    EXPECT_FALSE(hy->SetAddress(3));
    EXPECT_EQ(ReadIni(), "; cameras\n[PELCO-D]\nAddress=12\nOther=x\n[HY]\nSpeed=1\n");
    ASSERT_TRUE(hy->TiltUpStart());
    EXPECT_EQ(pty_.Read(10), Hex("05 08 3A 00 A5 03 02 00 00 00"));
}

// Follows one port through its default rate, a change of rate and a change of COM port, reading
// the terminal's settings from the slave side at each stage.
TEST_F(FramePortTest, ComPortAndBaudRateReachTheLine) {
    Owned<ISerialPort> port(new CPelcoDPort(IniPath()));
    int baud = 0;
    ASSERT_TRUE(port->GetBaudRate(&baud));
    EXPECT_EQ(baud, 2400);
    // A frame is sent first so that the port has opened and configured the line before its
    // settings are read; otherwise they could still be the terminal's own.
    ASSERT_TRUE(port->TiltUpStop());
    EXPECT_EQ(pty_.Read(7).size(), 7u);
    termios tio = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));
    // Masks out the bits that define the framing and expects CS8 alone: eight data bits, no
    // parity, one stop bit and no hardware flow control.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    // Software flow control has to be off because the frames are binary: start and stop characters
    // would be mixed in with the data or be taken out of it.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);

    // SetBaudRate applies the rate at once; a rate the port does not offer is refused and not kept.
    EXPECT_TRUE(port->SetBaudRate(9600));
    // Read without sending anything in between, so the new rate must already be on the open line.
    tio = pty_.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    // 14400 has no constant among the POSIX termios speeds, and a zero speed in termios means hang
    // up. After both refusals the rate has to be 9600 still.
    EXPECT_FALSE(port->SetBaudRate(14400));
    EXPECT_FALSE(port->SetBaudRate(0));
    ASSERT_TRUE(port->GetBaudRate(&baud));
    EXPECT_EQ(baud, 9600);

    // COM3 is another pseudo-terminal; COM1 hears nothing of what goes there.
    PtyPort com3(3);
    EXPECT_TRUE(port->SetComPort(3));
    ASSERT_TRUE(port->PanRightStart());
    EXPECT_EQ(com3.Read(7), pelco_d::Move(1, 0, pelco_d::kPanRight));
    // The rate belongs to the port object and not to the line: COM3 gets 9600 without another
    // SetBaudRate.
    tio = com3.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
    // Back on COM1, the stop frame has to be the first thing read; the pan right frame would come
    // before it if it had gone to both lines.
    ASSERT_TRUE(port->SetComPort(1));
    ASSERT_TRUE(port->PanLeftStop());
    EXPECT_EQ(pty_.Read(7), pelco_d::Frame(1, 0, 0, 0, 0));
}

// Counts this process's open descriptors through the Linux /proc file system. The directory
// iterator's own descriptor is counted too, but equally in each call, so the result is useful for
// comparing two calls and not as an absolute number.
size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator{}));
}

TEST_F(FramePortTest, PortThatCannotBeOpenedMakesTheOperationFail) {
    ::setenv("PARLEVO_COM9", "/nonexistent/tty", 1);
    Owned<ISerialPort> port(new CHyPort(IniPath()));
    port->SetComPort(9);
    // The baseline is taken once the port exists and is set to COM9, so the comparison at the end
    // covers only the failed attempts to open.
    const size_t descriptors = OpenDescriptors();
    EXPECT_FALSE(port->TiltUpStart());
    // Returns false because the rate can't be applied to a line that won't open, yet the rate is
    // kept. This differs from an unsupported rate such as 14400, which is refused and forgotten.
    EXPECT_FALSE(port->SetBaudRate(4800));
    int baud = 0;
    ASSERT_TRUE(port->GetBaudRate(&baud));
    EXPECT_EQ(baud, 4800);                     // kept for the next time the port opens
    ::setenv("PARLEVO_COM9", "/dev/null", 1);  // exists but is no serial port
    // Opening /dev/null succeeds and only the terminal calls on it fail, so this takes a different
    // path from the missing device: here a descriptor exists and has to be closed again.
    EXPECT_FALSE(port->SetBaudRate(9600));
    EXPECT_FALSE(port->TiltUpStart());
    // Covers both kinds of failure at once, two attempts on the missing path and two on /dev/null;
    // a descriptor kept by one of them would raise the count.
    EXPECT_EQ(OpenDescriptors(), descriptors);  // no failed open leaves a handle behind
    ::unsetenv("PARLEVO_COM9");
}

}  // namespace
