#pragma once
// Base of the serial protocols that drive a camera by fixed command frames: each frame is hexadecimal
// text into which the two-character camera address is written at two fixed character positions; the
// bytes may get a finishing step (checksum, end byte) and go out on the COM port.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ProtocolBase.h"
#include "ProtocolIni.h"
#include "SerialLine.h"

// The operations that send a frame: the camera operations before the presets.
using FrameOp = CameraOp;

class CFramePort : public CProtocolBase {
public:
    struct Layout {
        const char* name;  // registry name and section of "protocol.ini"
        int baud;          // line speed at start
        size_t firstPos;   // text positions that take the two address characters
        size_t secondPos;
    };

    bool SetComPort(int port) override;
    bool SetBaudRate(int baud) override;
    bool GetBaudRate(int* baud) override;
    // 0 to 63, kept as two decimal digits; stored as "Address" only where that key already exists.
    bool SetAddress(int address) override;
    // Moves and the auxiliary command send their frame for argument 1; the lens and switch operations
    // pass their argument on; presets answer true without sending.
    bool Run(CameraOp op, int arg) override;

    const std::string& AddressText() const { return address_; }
    // The bytes an operation sends with the current address: nullopt when it sends nothing (the frame is
    // missing or does not convert), an empty vector when it answers true without sending.
    std::optional<std::vector<uint8_t>> BuildFrame(FrameOp op, int arg) const;

protected:
    CFramePort(const Layout& layout, const std::string& configPath);

    // The frame text of an operation; "1" is true when the argument equals 1. nullopt: the protocol
    // has no frame for it (the operation answers false); an empty text: true, nothing sent.
    virtual std::optional<std::string> FrameText(FrameOp op, bool one) const = 0;
    // The protocol's last step on the converted bytes; false when the frame does not have its size.
    virtual bool Finish(std::vector<uint8_t>&) const { return true; }

private:
    bool Command(FrameOp op, int arg);

    Layout layout_;
    CProtocolIni ini_;
    CSerialLine line_;
    std::string address_;  // two characters
};

// The five protocols of this kind. Each file holds one protocol's frames and finishing step.
class CPelcoDPort final : public CFramePort {
public:
    explicit CPelcoDPort(const std::string& configPath);

private:
    std::optional<std::string> FrameText(FrameOp op, bool one) const override;
    bool Finish(std::vector<uint8_t>& bytes) const override;
};

class CPelcoPPort final : public CFramePort {
public:
    explicit CPelcoPPort(const std::string& configPath);

private:
    std::optional<std::string> FrameText(FrameOp op, bool one) const override;
    bool Finish(std::vector<uint8_t>& bytes) const override;
};

class CHyPort final : public CFramePort {
public:
    explicit CHyPort(const std::string& configPath);

private:
    std::optional<std::string> FrameText(FrameOp op, bool one) const override;
};

class CHtwyPort final : public CFramePort {
public:
    explicit CHtwyPort(const std::string& configPath);

private:
    std::optional<std::string> FrameText(FrameOp op, bool one) const override;
};

class CSytyPort final : public CFramePort {
public:
    explicit CSytyPort(const std::string& configPath);

private:
    std::optional<std::string> FrameText(FrameOp op, bool one) const override;
    bool Finish(std::vector<uint8_t>& bytes) const override;
};

// A frame table row: the text for argument 1 and the text for any other argument. A null text means
// that the protocol has no frame for the operation.
struct FrameChoice {
    const char* one;
    const char* other;
};
std::optional<std::string> PickFrame(const FrameChoice (&table)[kFrameOpCount], FrameOp op, bool one);

// For protocols whose frames differ only in a command code: the codes for argument 1 and for any other
// argument. The frame text is format with the code filled in ("%.2X"); code 0 gives an empty text (true,
// nothing sent).
struct FrameCodes {
    uint8_t one, other;
};
std::string CodeFrame(const char* format, const FrameCodes (&table)[kFrameOpCount], FrameOp op, bool one);
