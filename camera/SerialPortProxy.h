#pragma once
// The camera object handed out by CreateSerialPort: a registry of protocol names, the protocol object the
// client selected, and the folder of "protocol.ini". Every call is serialised by one lock.
#include <map>
#include <mutex>
#include <string>

#include "ISerialPort.h"

class CSerialPortProxy final : public ISerialPort {
public:
    using ProtocolFactory = ISerialPort* (*)(const std::string& configPath);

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
    bool PanLeftStart() override;
    bool PanLeftStop() override;
    bool PanRightStart() override;
    bool PanRightStop() override;
    bool TiltUpStart() override;
    bool TiltUpStop() override;
    bool TiltDownStart() override;
    bool TiltDownStop() override;
    bool SavePreset(int n) override;
    bool RecallPreset(int n) override;
    bool AuxCommand(int on) override;
    bool FocusStart(int dir) override;
    bool FocusStop(int dir) override;
    bool IrisStart(int dir) override;
    bool IrisStop(int dir) override;
    bool ZoomStart(int dir) override;
    bool ZoomStop(int dir) override;
    bool AuxSwitch1(int on) override;
    bool AuxSwitch2(int on) override;
    bool AuxSwitch3(int on) override;

private:
    ~CSerialPortProxy();
    // Calls an operation of the current protocol object under the lock; false without one.
    template <class F>
    bool Forward(F&& call);

    std::mutex lock_;
    std::map<std::string, ProtocolFactory> registry_;
    ISerialPort* current_ = nullptr;
    std::string configPath_;
};
