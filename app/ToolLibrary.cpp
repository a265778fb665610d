/*
 * Opens one shared library in the constructor and resolves its exports by name, logging failures.
 * Nothing here calls dlclose, so addresses handed out stay valid after the ToolLibrary object is
 * gone.
 */
#include "ToolLibrary.h"

#include <dlfcn.h>

#include "base/AppLogger.h"

ToolLibrary::ToolLibrary(const std::filesystem::path& folder, const std::string& name)
    : path_(folder / ("lib" + name + ".so")) {
    std::error_code ec;
    // With an empty folder the path would be a bare file name, which dlopen looks up in the
    // system's search path; requiring an absolute path rules that out.
    if (!path_.is_absolute() || !std::filesystem::is_regular_file(path_, ec)) {
        AppLogger::Instance().Printf("Tool library %s not found", path_.c_str());
        return;
    }
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) AppLogger::Instance().Printf("Tool library %s not loaded: %s", path_.c_str(), ::dlerror());
}

void* ToolLibrary::Lookup(const char* symbol) {
    if (!handle_) return nullptr;
    void* address = ::dlsym(handle_, symbol);
    if (!address) {
        AppLogger::Instance().Printf("Tool library %s lacks %s", path_.c_str(), symbol);
        handle_ = nullptr;  // stays loaded, but counts as missing
    }
    return address;
}
