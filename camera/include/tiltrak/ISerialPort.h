#pragma once
// The camera object of libtiltrak.so: one facade that forwards camera commands to the protocol chosen by
// name. Every operation answers a one-byte boolean; the slot order below is fixed.
#define TILTRAK_API __attribute__((visibility("default")))

class ISerialPort {
public:
    static constexpr int kNameSize = 260;     // bytes of one entry of a name list
    static constexpr int kMaxProtocols = 16;  // entries the caller of ListProtocols provides

    virtual bool Release() = 0;
    virtual bool SetComPort(int port) = 0;
    virtual bool SetConfigDir(const char* dir) = 0;
    virtual bool ListProtocols(char (*names)[kNameSize], int* count) = 0;
    virtual bool SelectProtocol(const char* name) = 0;
    virtual bool SetBaudRate(int baud) = 0;
    virtual bool GetBaudRate(int* baud) = 0;
    virtual bool GetDevices(char (*names)[kNameSize], int* count) = 0;
    virtual bool SetAddress(int address) = 0;
    virtual bool PanLeftStart() = 0;
    virtual bool PanLeftStop() = 0;
    virtual bool PanRightStart() = 0;
    virtual bool PanRightStop() = 0;
    virtual bool TiltUpStart() = 0;
    virtual bool TiltUpStop() = 0;
    virtual bool TiltDownStart() = 0;
    virtual bool TiltDownStop() = 0;
    virtual bool SavePreset(int n) = 0;
    virtual bool RecallPreset(int n) = 0;
    virtual bool AuxCommand(int on) = 0;
    virtual bool FocusStart(int dir) = 0;
    virtual bool FocusStop(int dir) = 0;
    virtual bool IrisStart(int dir) = 0;
    virtual bool IrisStop(int dir) = 0;
    virtual bool ZoomStart(int dir) = 0;
    virtual bool ZoomStop(int dir) = 0;
    virtual bool AuxSwitch1(int on) = 0;
    virtual bool AuxSwitch2(int on) = 0;
    virtual bool AuxSwitch3(int on) = 0;

protected:
    ~ISerialPort() = default;  // objects end through Release
};

// A new camera object with no protocol selected, or null when it cannot be made.
extern "C" TILTRAK_API ISerialPort* CreateSerialPort();
using CreateSerialPortFn = ISerialPort* (*)();
