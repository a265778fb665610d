#pragma once
// A pseudo-terminal pair standing in for a COM port: $PARLEVO_COM<n> points at the slave, which the test
// keeps open (so that its settings stay observable), and the master reads what was sent.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class PtyPort {
public:
    explicit PtyPort(int comNumber = 1) : var_("PARLEVO_COM" + std::to_string(comNumber)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("pty");
        slavePath_ = ::ptsname(master_);
        slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) throw std::runtime_error("pty slave");
        // Start from settings unlike the ones a camera port gets: 7 bits, even parity, 2 stop bits,
        // hardware and software flow control, output processing, 38400 baud.
        termios tio{};
        ::tcgetattr(slave_, &tio);
        tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
        tio.c_iflag |= IXON | IXOFF;
        tio.c_oflag |= OPOST | ONLCR;
        tio.c_lflag &= ~ECHO;
        ::cfsetispeed(&tio, B38400);
        ::cfsetospeed(&tio, B38400);
        ::tcsetattr(slave_, TCSANOW, &tio);
        ::setenv(var_.c_str(), slavePath_.c_str(), 1);
    }
    ~PtyPort() {
        ::unsetenv(var_.c_str());
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Up to n bytes, waiting at most timeoutMs for each to arrive.
    std::vector<uint8_t> Read(size_t n, int timeoutMs = 3000) {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            uint8_t buf[256];
            ssize_t got = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }

    termios SlaveSettings() const {
        termios tio{};
        ::tcgetattr(slave_, &tio);
        return tio;
    }
    const std::string& SlavePath() const { return slavePath_; }

private:
    std::string var_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
};

// Bytes from hexadecimal text with spaces ("FF 01 00").
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}
