/*
 * Opens the port for one operation at a time and closes it again, so a changed port number or rate
 * takes effect at the next open.
 */
#include "SerialLine.h"

bool CSerialLine::OpenPort() {
    plat::SerialSettings settings;
    settings.baud = static_cast<uint32_t>(baud_);
    return port_.Open(plat::ComPortDevice(number_), settings);
}

bool CSerialLine::SetBaudRate(int baud) {
    if (baud <= 0 || !plat::IsStandardBaudRate(static_cast<uint32_t>(baud))) return false;
    baud_ = baud;
    // A failed open still leaves the new rate kept for the next Send.
    bool ok = OpenPort();
    port_.Close();
    return ok;
}

bool CSerialLine::Send(const std::vector<uint8_t>& bytes) {
    if (bytes.empty() || !OpenPort()) return false;
    bool ok = port_.Write(bytes.data(), bytes.size()) == bytes.size();
    port_.Close();
    return ok;
}
