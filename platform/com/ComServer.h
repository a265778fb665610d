#pragma once
// The four entry points every component library exports (extern "C", default visibility), and their
// types as the loader looks them up.
#include "com/Com.h"

#define COM_SERVER_API extern "C" __attribute__((visibility("default")))

namespace plat::com {
using DllGetClassObjectFn = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
}  // namespace plat::com
