/*
 * Turns class identifiers into registry keys and, from the library path stored under such a key,
 * into live objects. RegisterServer and UnregisterServer write and delete the key that
 * CoCreateInstance later reads, and all three build it through ServerKey, so they agree on its
 * spelling. Creation goes from the stored path to the opened library, its exported entry point, a
 * class factory and finally the object, and stops at the first step that fails.
 */
#include "com/ComRegistry.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "com/ComServer.h"
#include "sys/RegistryStore.h"

namespace plat::com {

std::string ToString(const Guid& g) {
    // The text takes 38 characters plus the terminator, so 40 bytes hold it.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2,
                  g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                  g.data4[7]);
    return text;
}

std::optional<Guid> ParseGuid(const std::string& text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    unsigned d1, d2, d3, b[8];
    int used = 0;
    // %n is not counted among the 11 conversions. It is reached only after the closing brace
    // matches, so used stays 0 on a mismatch there, and 38 means the whole text was consumed.
    if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &d1, &d2, &d3, &b[0], &b[1],
                    &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &used) != 11 ||
        used != 38)
        return std::nullopt;
    Guid g{d1, static_cast<uint16_t>(d2), static_cast<uint16_t>(d3), {}};
    for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(b[i]);
    return g;
}

std::string ServerKey(const Guid& clsid) {
    return "Software\\Classes\\CLSID\\" + ToString(clsid) + "\\InprocServer32";
}

HRESULT RegisterServer(RegistryStore& store, const Guid& clsid, const std::filesystem::path& library) {
    std::error_code ec;
    // With an error_code, a failing file lookup gives false here instead of throwing.
    if (!library.is_absolute() || !std::filesystem::is_regular_file(library, ec)) return E_FAIL;
    return store.SetText(ServerKey(clsid), "", library.string()) ? S_OK : E_FAIL;
}

HRESULT UnregisterServer(RegistryStore& store, const Guid& clsid) {
    return store.DeleteKey(ServerKey(clsid)) ? S_OK : E_FAIL;
}

namespace {

// A registration file that another user may change could point the program at any library.
bool StoreIsPrivate(const RegistryStore& store) {
    struct stat st {};
    if (::stat(store.File().c_str(), &st) != 0) return false;
    // Mode 0644 passes; 0664 fails on the group write bit.
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

HRESULT CoCreateInstance(RegistryStore& store, const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::optional<std::string> path = store.GetText(ServerKey(clsid), "");
    if (!path || !std::filesystem::path(*path).is_absolute()) return REGDB_E_CLASSNOTREG;
    if (!StoreIsPrivate(store)) return E_ACCESSDENIED;
    // RTLD_NOW resolves undefined functions here, so a library with a missing one fails to open
    // rather than during a later call.
    void* library = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
    if (!getClassObject) return CO_E_ERRORINDLL;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // A success code with a null factory still counts as failure, so the caller never gets S_OK
    // without an object having been requested.
    if (!Succeeded(hr) || !factory) return Succeeded(hr) ? CLASS_E_CLASSNOTAVAILABLE : hr;
    hr = factory->CreateInstance(nullptr, iid, out);
    // The factory is needed only for this one creation; its reference is dropped whether or not
    // that succeeded.
    factory->Release();
    return hr;
}

HRESULT CoCreateInstance(const Guid& clsid, const Guid& iid, void** out) {
    return CoCreateInstance(RegistryStore::Instance(), clsid, iid, out);
}

}  // namespace plat::com
