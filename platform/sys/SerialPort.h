#pragma once
// Serial ports over termios: the device of a numbered COM port, and an exclusive raw port that is opened,
// configured, written and closed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/Export.h"

namespace plat {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, Two };
enum class FlowControl { None, RtsCts, XonXoff };

struct SerialSettings {
    uint32_t baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;  // 5 to 8
    StopBits stopBits = StopBits::One;
    FlowControl flow = FlowControl::None;
};

// The device of COM port n: the device bound to n by BindComPort, else $PARLEVO_COM<n> when set and not
// empty, else /dev/ttyS<n-1>. Empty for 0.
PLATFORM_API std::string ComPortDevice(unsigned port);
// Binds port number n to a device path for the whole process (an empty path removes the binding).
PLATFORM_API void BindComPort(unsigned port, const std::string& device);
// The USB serial adapters present: /dev/ttyUSB* and /dev/ttyACM*, sorted.
PLATFORM_API std::vector<std::string> ListSerialDevices(const std::string& devFolder = "/dev");

// True for the line speeds a port accepts: 110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600,
// 115200 and 230400.
PLATFORM_API bool IsStandardBaudRate(uint32_t baud);

class PLATFORM_API SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { Close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Closes what is open, then opens the terminal device for reading and writing, takes it exclusively
    // (a port another process holds is refused), switches it to raw bytes and applies the settings.
    // False, with the port closed, when any step fails (a device that is no terminal included).
    bool Open(const std::string& device, const SerialSettings& settings);
    // One blocking write of all the bytes; the count written (less than count after an error).
    size_t Write(const void* bytes, size_t count);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace plat
