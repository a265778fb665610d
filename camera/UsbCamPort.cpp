/*
 * Turns the four start operations into single calls of a function looked up by name in a library
 * loaded at run time. The constructor loads it and the destructor closes it. A failed load shows
 * only later, as null lookups that make moves and device listing answer false, while the remaining
 * operations still answer true.
 */
#include "UsbCamPort.h"

#include <dlfcn.h>

#include <filesystem>

namespace {
using ControlFn = int (*)(int direction, int device);
using GetNameFn = int (*)(char* name, int index);
}  // namespace

CUsbCamPort::CUsbCamPort(const std::string& libraryPath) {
    // Only an absolute path: the library is never looked for along a search path.
    if (!libraryPath.empty() && libraryPath[0] == '/')
        library_ = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

CUsbCamPort::~CUsbCamPort() {
    if (library_) ::dlclose(library_);
}

std::string CUsbCamPort::DefaultLibraryPath() {
    Dl_info info{};
    // Finds the module from this function's own address; an empty answer makes the constructor
    // skip the load.
    if (::dladdr(reinterpret_cast<void*>(&CUsbCamPort::DefaultLibraryPath), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    // Resolves symbolic links, so the folder is that of the real file.
    std::filesystem::path module = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return {};
    return (module.parent_path() / kLibraryName).string();
}

void* CUsbCamPort::Lookup(const char* name) const {
    return library_ ? ::dlsym(library_, name) : nullptr;
}

bool CUsbCamPort::SetComPort(int port) {
    device_ = static_cast<uint16_t>(port);
    return true;
}

bool CUsbCamPort::Move(int direction) {
    auto control = reinterpret_cast<ControlFn>(Lookup("ZX_Control"));
    return control && control(direction, device_) > 0;
}

bool CUsbCamPort::GetDevices(char (*names)[kNameSize], int* count) {
    auto getName = reinterpret_cast<GetNameFn>(Lookup("ZX_GetUsbName"));
    if (!count) return false;
    *count = 0;
    if (!getName || !names) return false;
    for (int index = 0; index < kMaxDevices; ++index) {
        // The first 0 ends the list; the count grows only after a name is in place, so entries 0
        // and 1 give 2.
        if (getName(names[index], index) == 0) break;
        names[index][kNameSize - 1] = '\0';
        *count = index + 1;
    }
    return true;
}

bool CUsbCamPort::Run(CameraOp op, int) {
    switch (op) {
        case CameraOp::TiltUpStart:
            return Move(0);
        case CameraOp::TiltDownStart:
            return Move(1);
        case CameraOp::PanLeftStart:
            return Move(2);
        case CameraOp::PanRightStart:
            return Move(3);
        default:
            return true;
    }
}
