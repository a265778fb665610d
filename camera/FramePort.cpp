/*
 * Turns a camera operation into the bytes of one command frame and sends them on the COM port. Run
 * settles the argument and Command calls BuildFrame, which gets the text from the derived
 * protocol, writes in the address, converts it and lets Finish complete the bytes. The address is
 * shared state: the constructor reads it from the configuration, SetAddress replaces it, and the
 * next frame uses it.
 */
#include "FramePort.h"

#include <cctype>
#include <cstdio>

#include "HexFrame.h"

CFramePort::CFramePort(const Layout& layout, const std::string& configPath)
    : layout_(layout), ini_(configPath), line_(layout.baud) {
    std::string stored = ini_.ReadValue(layout_.name, "Address");
    if (stored.empty()) stored = "1";
    // Leaves two characters, as BuildFrame indexes both: "7" becomes "07" and "123" becomes "12".
    address_ = stored.size() == 1 ? "0" + stored : stored.substr(0, 2);
}

bool CFramePort::SetComPort(int port) {
    line_.SetPort(port);
    return true;
}

bool CFramePort::SetBaudRate(int baud) {
    return line_.SetBaudRate(baud);
}

bool CFramePort::GetBaudRate(int* baud) {
    if (!baud) return false;
    *baud = line_.BaudRate();
    return true;
}

bool CFramePort::SetAddress(int address) {
    if (address < 0 || address > 63) return false;
    char text[8];
    std::snprintf(text, sizeof text, "%.2d", address);
    // Takes effect before the file is consulted, so false below means the address is in use but
    // was not stored.
    address_ = text;
    if (ini_.SectionExists(layout_.name) && ini_.KeyExists(layout_.name, "Address")) {
        ini_.WriteKey(layout_.name, "Address", address_);
        return true;
    }
    return false;
}

std::optional<std::vector<uint8_t>> CFramePort::BuildFrame(FrameOp op, int arg) const {
    // Must precede FrameText, because the table lookups index by op without a check of their own.
    if (static_cast<size_t>(op) >= kFrameOpCount) return std::vector<uint8_t>{};  // presets: nothing to send
    std::optional<std::string> text = FrameText(op, arg == 1);
    if (!text) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (text->empty()) return bytes;
    // A space in the address would shift every later byte of the frame.
    if (!std::isxdigit(static_cast<unsigned char>(address_[0])) ||
        !std::isxdigit(static_cast<unsigned char>(address_[1])))
        return std::nullopt;
    // With positions 3 and 4, address "07" turns "FF 00 00 08" into "FF 07 00 08". The digits are
    // read as hexadecimal, so "12" sends 0x12. Finish runs last because a checksum covers the
    // address.
    if (!PutFrameChar(*text, layout_.firstPos, address_[0]) ||
        !PutFrameChar(*text, layout_.secondPos, address_[1]) || !ParseHexFrame(*text, bytes) ||
        !Finish(bytes))
        return std::nullopt;
    return bytes;
}

bool CFramePort::Run(CameraOp op, int arg) {
    // Moves and the auxiliary command have one frame, the one for argument 1.
    const bool fixed = op <= CameraOp::TiltDownStop || op == CameraOp::AuxCommand;
    return Command(op, fixed ? 1 : arg);
}

bool CFramePort::Command(FrameOp op, int arg) {
    std::optional<std::vector<uint8_t>> bytes = BuildFrame(op, arg);
    if (!bytes) return false;
    return bytes->empty() || line_.Send(*bytes);
}

std::optional<std::string> PickFrame(const FrameChoice (&table)[kFrameOpCount], FrameOp op, bool one) {
    const FrameChoice& row = table[static_cast<size_t>(op)];
    const char* text = one ? row.one : row.other;
    if (!text) return std::nullopt;
    return std::string(text);
}

std::string CodeFrame(const char* format, const FrameCodes (&table)[kFrameOpCount], FrameOp op, bool one) {
    const FrameCodes& row = table[static_cast<size_t>(op)];
    uint8_t code = one ? row.one : row.other;
    if (code == 0) return {};
    // Room for 32 bytes at two digits and a space each, plus the terminator.
    char text[kMaxFrameBytes * 3 + 1];
    std::snprintf(text, sizeof text, format, code);
    return text;
}
