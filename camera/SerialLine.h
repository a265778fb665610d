#pragma once
// The COM port number and line speed of a serial protocol object, and the one-shot send every command
// makes: open the port (8N1, no flow control), write the frame, close.
#include <cstdint>
#include <vector>

#include "sys/SerialPort.h"

class CSerialLine {
public:
    explicit CSerialLine(int baud) : baud_(baud) {}

    void SetPort(int port) { number_ = static_cast<uint16_t>(port); }
    uint16_t Port() const { return number_; }
    int BaudRate() const { return baud_; }
    // Refuses a rate the port does not offer (the kept rate stays). Otherwise keeps the rate and applies
    // it to the port at once; false when the port cannot be opened.
    bool SetBaudRate(int baud);
    // False when the port cannot be opened or not every byte was written.
    bool Send(const std::vector<uint8_t>& bytes);

private:
    bool OpenPort();

    uint16_t number_ = 1;
    int baud_;
    plat::SerialPort port_;
};
