#pragma once
// Common ground of the protocol objects: the facade answers the configuration operations itself, so a
// protocol object only acknowledges them; objects end through Release.
#include "ISerialPort.h"

class CProtocolBase : public ISerialPort {
public:
    bool Release() override {
        delete this;
        return true;
    }
    bool SetConfigDir(const char*) override { return true; }
    bool ListProtocols(char (*)[kNameSize], int*) override { return true; }
    bool SelectProtocol(const char*) override { return true; }
    bool GetDevices(char (*)[kNameSize], int*) override { return false; }

protected:
    CProtocolBase() = default;
    virtual ~CProtocolBase() = default;
};
