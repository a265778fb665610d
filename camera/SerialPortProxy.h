#pragma once
// The camera object handed out by CreateSerialPort: a registry of protocol names, the protocol object the
// client selected, and the folder of "protocol.ini". Every call is serialised by one lock.
#include <map>
#include <mutex>
#include <string>

#include "ProtocolBase.h"

class CSerialPortProxy final : public CCameraOperations {
public:
    using ProtocolFactory = CProtocolBase* (*)(const std::string& configPath);

    CSerialPortProxy();

    bool Release() override;
    bool SetComPort(int port) override;
    bool SetConfigDir(const char* dir) override;
    bool ListProtocols(char (*names)[kNameSize], int* count) override;
    bool SelectProtocol(const char* name) override;
    bool SetBaudRate(int baud) override;
    bool GetBaudRate(int* baud) override;
    bool GetDevices(char (*names)[kNameSize], int* count) override;
    bool SetAddress(int address) override;
    // Every camera operation goes to the selected protocol object.
    bool Run(CameraOp op, int arg) override;

private:
    ~CSerialPortProxy();
    // Calls an operation of the current protocol object under the lock; false without one.
    template <class F>
    bool Forward(F&& call);

    std::mutex lock_;
    std::map<std::string, ProtocolFactory> registry_;
    CProtocolBase* current_ = nullptr;
    std::string configPath_;
};
