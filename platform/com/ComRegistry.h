#pragma once
// Registration of component classes in the registry store and their creation: a class identifier names
// the absolute path of the library that serves it; CoCreateInstance opens that library and asks its
// class factory for the object.
#include <filesystem>
#include <string>

#include "com/Com.h"
#include "sys/Export.h"

namespace plat {
class RegistryStore;
}

namespace plat::com {

// The key under which a class's library path is kept (value "" of the key).
PLATFORM_API std::string ServerKey(const Guid& clsid);

// Records library (an absolute path to an existing file) as the server of clsid. E_FAIL for a relative
// or missing path or when the store cannot be written.
PLATFORM_API HRESULT RegisterServer(RegistryStore& store, const Guid& clsid,
                                    const std::filesystem::path& library);
PLATFORM_API HRESULT UnregisterServer(RegistryStore& store, const Guid& clsid);

// Creates an object of clsid for iid. The registration is honoured only when the store's file belongs to
// this user and nobody else may write it (E_ACCESSDENIED otherwise) and it names an absolute path
// (REGDB_E_CLASSNOTREG when unregistered or relative). CO_E_DLLNOTFOUND when the library does not open,
// CO_E_ERRORINDLL when it lacks DllGetClassObject. The library stays loaded until the process ends.
PLATFORM_API HRESULT CoCreateInstance(RegistryStore& store, const Guid& clsid, const Guid& iid, void** out);
PLATFORM_API HRESULT CoCreateInstance(const Guid& clsid, const Guid& iid, void** out);

}  // namespace plat::com
