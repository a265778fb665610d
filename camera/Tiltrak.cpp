// The library's one export.
#include <new>

#include "SerialPortProxy.h"

// Turns an exception during construction into null, so none crosses the C interface.
extern "C" TILTRAK_API ISerialPort* CreateSerialPort() {
    try {
        return new CSerialPortProxy();
    } catch (...) {
        return nullptr;
    }
}
