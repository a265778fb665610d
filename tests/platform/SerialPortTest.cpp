/*
 * Checks how COM numbers map to device paths, which baud rates are accepted and how a port opens,
 * writes and closes. The tests that open a port use a pseudo-terminal pair: the port takes the
 * slave side, and the test reads settings and bytes through PtyPort.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include "camera/PtyPort.h"
#include "sys/SerialPort.h"

namespace {

TEST(SerialPort, ComPortDeviceMapsToTtySUnlessConfigured) {
    ::unsetenv("PARLEVO_COM3");
    // COM numbers count from 1 and ttyS numbers from 0, so COM3 is ttyS2 and 0 has no device. A
    // variable set to an empty string counts as not set.
    EXPECT_EQ(plat::ComPortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(plat::ComPortDevice(3), "/dev/ttyS2");
    EXPECT_EQ(plat::ComPortDevice(0), "");
    ::setenv("PARLEVO_COM3", "/dev/pts/77", 1);
    EXPECT_EQ(plat::ComPortDevice(3), "/dev/pts/77");
    ::setenv("PARLEVO_COM3", "", 1);
    EXPECT_EQ(plat::ComPortDevice(3), "/dev/ttyS2");
    ::unsetenv("PARLEVO_COM3");
}

TEST(SerialPort, StandardBaudRatesOnly) {
    for (uint32_t baud : {110u, 300u, 1200u, 2400u, 9600u, 19200u, 38400u, 57600u, 115200u, 230400u})
        EXPECT_TRUE(plat::IsStandardBaudRate(baud)) << baud;
    // 14400 and 128000 have no termios speed constant; 4000000 has one on Linux and is refused all
    // the same.
    for (uint32_t baud : {0u, 1u, 2401u, 14400u, 128000u, 256000u, 4000000u})
        EXPECT_FALSE(plat::IsStandardBaudRate(baud)) << baud;
}

TEST(SerialPort, OpenAppliesRawEightNoneOneWithoutFlowControl) {
    PtyPort pty;
    plat::SerialPort port;
    plat::SerialSettings settings;
    settings.baud = 2400;
    ASSERT_TRUE(port.Open(pty.SlavePath(), settings));
    termios tio = pty.SlaveSettings();
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);  // bytes such as 0x0A go out unchanged
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));
    // Output processing could turn 0x0A into 0x0D 0x0A; 0x11 and 0x13 are the XON and XOFF
    // characters.
    const uint8_t bytes[] = {0x0A, 0x0D, 0x00, 0xFF, 0x11, 0x13};
    EXPECT_EQ(port.Write(bytes, sizeof bytes), sizeof bytes);
    EXPECT_EQ(pty.Read(sizeof bytes), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

TEST(SerialPort, RefusesWhatIsNoFreeTerminal) {
    PtyPort pty;
    plat::SerialPort port, second;
    plat::SerialSettings settings;
    EXPECT_FALSE(port.Open("/nonexistent/ttyS9", settings));
    EXPECT_FALSE(port.Open("/dev/null", settings));  // not a terminal
    settings.baud = 14400;
    EXPECT_FALSE(port.Open(pty.SlavePath(), settings));
    EXPECT_FALSE(port.IsOpen());
    settings.baud = 9600;
    ASSERT_TRUE(port.Open(pty.SlavePath(), settings));
    EXPECT_FALSE(second.Open(pty.SlavePath(), settings));  // held exclusively
    // Close must give up the exclusive hold, or the second open would fail again.
    port.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath(), settings));
    EXPECT_EQ(port.Write("x", 1), 0u);  // closed
}

}  // namespace
