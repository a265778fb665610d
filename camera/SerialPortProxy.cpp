/*
 * Maps protocol names to factory functions and passes camera calls on to the one protocol object
 * that SelectProtocol has built. Forward is the common path: it takes the lock, answers false
 * while nothing is selected, and turns exceptions into false. The proxy owns the current object
 * and ends it through Release, either when another protocol replaces it or when the proxy itself
 * is released. SetConfigDir has to come before SelectProtocol, because a factory is given the path
 * as it stands at selection.
 */
#include "SerialPortProxy.h"

#include <cstring>
#include <vector>

#include "FramePort.h"
#include "ProtocolIni.h"
#include "UsbCamPort.h"
#include "ViscaPort.h"

namespace {
template <class T>
CProtocolBase* Make(const std::string& configPath) {
    return new T(configPath);
}
CProtocolBase* MakeUsbCam(const std::string&) {
    return new CUsbCamPort(CUsbCamPort::DefaultLibraryPath());
}
}  // namespace

CSerialPortProxy::CSerialPortProxy() {
    registry_["PELCO-D"] = &Make<CPelcoDPort>;
    registry_["HY"] = &Make<CHyPort>;
    registry_["HTWY"] = &Make<CHtwyPort>;
    registry_["C-WAM"] = &MakeUsbCam;
    registry_["SYTY"] = &Make<CSytyPort>;
    registry_["PELCOP"] = &Make<CPelcoPPort>;
    registry_["EVI-D100"] = &Make<CViscaPort>;
}

CSerialPortProxy::~CSerialPortProxy() = default;

template <class F>
bool CSerialPortProxy::Forward(F&& call) {
    std::lock_guard lk(lock_);
    if (!current_) return false;
    // No exception leaves the library: a failure inside a protocol object is a false answer.
    try {
        return call(*current_);
    } catch (...) {
        return false;
    }
}

bool CSerialPortProxy::Release() {
    {
        std::lock_guard lk(lock_);
        if (current_) current_->Release();
        current_ = nullptr;
    }
    // The inner block has given the mutex up by now; delete must not destroy it while it is held.
    delete this;
    return true;
}

bool CSerialPortProxy::SetConfigDir(const char* dir) {
    if (!dir) return false;
    std::lock_guard lk(lock_);
    try {
        // Joined as given, so dir needs its trailing slash: "/cfg/" gives "/cfg/protocol.ini".
        configPath_ = std::string(dir) + "protocol.ini";
    } catch (...) {
        return false;
    }
    return true;
}

bool CSerialPortProxy::ListProtocols(char (*names)[kNameSize], int* count) {
    if (!names || !count) return false;
    std::vector<std::string> sections;
    try {
        std::lock_guard lk(lock_);
        CProtocolIni(configPath_).GetSectionNames(sections);
    } catch (...) {
        sections.clear();  // an unreadable list counts as none
    }
    int n = 0;
    for (const std::string& name : sections) {
        if (n == kMaxProtocols) break;
        // Leaves room for the zero: a 300-byte name is cut to 259 bytes.
        size_t len = std::min(name.size(), static_cast<size_t>(kNameSize - 1));
        std::memcpy(names[n], name.data(), len);
        names[n][len] = '\0';
        ++n;
    }
    *count = n;
    return true;
}

bool CSerialPortProxy::SelectProtocol(const char* name) {
    if (!name) return true;
    std::lock_guard lk(lock_);
    auto it = registry_.find(name);
    // An unknown name, like a null one, answers true and keeps the current object; the match is
    // case-sensitive.
    if (it == registry_.end()) return true;
    if (current_) current_->Release();
    // Cleared before the factory runs, so if that throws, later calls find no object instead of a
    // deleted one.
    current_ = nullptr;
    try {
        current_ = it->second(configPath_);
    } catch (...) {
        return false;
    }
    return true;
}

bool CSerialPortProxy::SetComPort(int port) {
    return Forward([&](ISerialPort& p) { return p.SetComPort(port); });
}
bool CSerialPortProxy::SetBaudRate(int baud) {
    return Forward([&](ISerialPort& p) { return p.SetBaudRate(baud); });
}
bool CSerialPortProxy::GetBaudRate(int* baud) {
    return Forward([&](ISerialPort& p) { return p.GetBaudRate(baud); });
}
bool CSerialPortProxy::GetDevices(char (*names)[kNameSize], int* count) {
    return Forward([&](ISerialPort& p) { return p.GetDevices(names, count); });
}
bool CSerialPortProxy::SetAddress(int address) {
    return Forward([&](ISerialPort& p) { return p.SetAddress(address); });
}
bool CSerialPortProxy::Run(CameraOp op, int arg) {
    // Takes CProtocolBase, since Run is not part of ISerialPort.
    return Forward([&](CProtocolBase& p) { return p.Run(op, arg); });
}
