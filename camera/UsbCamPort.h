#pragma once
// A pan/tilt camera on USB ("C-WAM"), steered through the outside camera library: each start call makes
// one step; there are no stop or lens commands.
#include <cstdint>
#include <string>

#include "ProtocolBase.h"

class CUsbCamPort final : public CProtocolBase {
public:
    // The outside library's file name; it is loaded from the folder of libtiltrak.so.
    static constexpr const char* kLibraryName = "libcdll.so";
    // At most this many cameras are listed by GetDevices.
    static constexpr int kMaxDevices = ISerialPort::kMaxProtocols;

    // Loads the library at libraryPath (an absolute path); a failed load leaves the object without it.
    explicit CUsbCamPort(const std::string& libraryPath);
    // The path of kLibraryName beside the module that holds this code.
    static std::string DefaultLibraryPath();

    bool SetComPort(int port) override;
    bool SetBaudRate(int) override { return true; }
    bool GetBaudRate(int*) override { return true; }
    bool GetDevices(char (*names)[kNameSize], int* count) override;
    bool SetAddress(int) override { return true; }
    // Each start makes one step (Move); every other operation answers true without sending.
    bool Run(CameraOp op, int arg) override;

    bool HasLibrary() const { return library_ != nullptr; }

private:
    ~CUsbCamPort() override;
    // direction: 0 up, 1 down, 2 left, 3 right.
    bool Move(int direction);
    void* Lookup(const char* name) const;

    uint16_t device_ = 0;
    void* library_ = nullptr;
};
