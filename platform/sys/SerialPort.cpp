/*
 * Maps COM port numbers to device paths and drives a serial line through termios. ComPortDevice
 * consults a process-wide table of bindings, then the environment, then falls back to ttyS
 * numbering. SerialPort::Open locks the terminal, has Apply turn the settings into termios flags,
 * and leaves a blocking descriptor for Write. One mutex guards the binding table; the descriptor
 * in a SerialPort has no lock of its own.
 */
#include "sys/SerialPort.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {

namespace {

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};
constexpr BaudEntry kBauds[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                                {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                                {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};

bool SpeedCode(uint32_t baud, speed_t& code) {
    for (const BaudEntry& e : kBauds)
        if (e.rate == baud) {
            code = e.code;
            return true;
        }
    return false;
}

bool Apply(int fd, const SerialSettings& s) {
    speed_t speed;
    // Both checks come before the device is touched. The range of dataBits also keeps the index
    // into kSizes within its four entries: 7 picks kSizes[2], CS7.
    if (!SpeedCode(s.baud, speed) || s.dataBits < 5 || s.dataBits > 8) return false;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // The attributes start from what the line had, so these bits are cleared before the chosen
    // ones are set; otherwise an earlier user's parity, stop bits or flow control would carry
    // over.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[s.dataBits - 5];
    switch (s.parity) {
        case Parity::None:
            break;
        case Parity::Odd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case Parity::Even:
            tio.c_cflag |= PARENB;
            break;
        case Parity::Mark:
            // With CMSPAR the parity bit is constant: 1 (mark) when PARODD is set, 0 (space) when
            // it is not.
            tio.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case Parity::Space:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (s.stopBits == StopBits::Two) tio.c_cflag |= CSTOPB;
    // cfmakeraw clears IXON but leaves IXOFF and IXANY as they were.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (s.flow == FlowControl::RtsCts) tio.c_cflag |= CRTSCTS;
    if (s.flow == FlowControl::XonXoff) {
        tio.c_iflag |= IXON | IXOFF;
        tio.c_cc[VSTART] = 17;
        tio.c_cc[VSTOP] = 19;
    }
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

namespace {

std::mutex& BoundLock() {
    static std::mutex lock;
    return lock;
}

std::map<unsigned, std::string>& Bound() {
    static std::map<unsigned, std::string> bound;
    return bound;
}

}  // namespace

void BindComPort(unsigned port, const std::string& device) {
    std::lock_guard hold(BoundLock());
    if (device.empty())
        Bound().erase(port);
    else
        Bound()[port] = device;
}

std::vector<std::string> ListSerialDevices(const std::string& devFolder) {
    std::vector<std::string> out;
    std::error_code error;
    // With an error code passed in, a folder that cannot be opened gives an empty range, so the
    // caller gets an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(devFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
            out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string ComPortDevice(unsigned port) {
    if (port == 0) return {};
    {
        std::lock_guard hold(BoundLock());
        if (auto it = Bound().find(port); it != Bound().end()) return it->second;
    }
    std::string var = "PARLEVO_COM" + std::to_string(port);
    if (const char* v = std::getenv(var.c_str()); v && *v) return v;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool IsStandardBaudRate(uint32_t baud) {
    speed_t code;
    return SpeedCode(baud, code);
}

bool SerialPort::Open(const std::string& device, const SerialSettings& settings) {
    Close();
    if (device.empty()) return false;
    // Non-blocking so that a line without carrier does not hold the open; writes block again below.
    fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    // The order matters: a device that is no terminal is turned away before locking, and the
    // settings change once the lock is held, so a port in use keeps its configuration. The lock is
    // advisory and holds off openers that also take it.
    bool ok = ::isatty(fd_) && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && Apply(fd_, settings);
    if (ok) {
        int flags = ::fcntl(fd_, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    if (!ok) Close();
    return ok;
}

size_t SerialPort::Write(const void* bytes, size_t count) {
    if (fd_ < 0) return 0;
    const auto* p = static_cast<const unsigned char*>(bytes);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd_, p + done, count - done);
        if (n < 0) {
            // A signal that arrived before any byte was written is retried; another error ends the
            // loop with the count so far.
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // also drops the lock
    fd_ = -1;
}

}  // namespace plat
