#pragma once
// The minimal component model the lecture component and its host speak: interface and class
// identifiers, result codes, the IUnknown base with its reference counting, and class factories.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "sys/Export.h"

namespace plat::com {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

inline bool Succeeded(HRESULT hr) {
    return hr >= 0;
}

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    friend bool operator==(const Guid&, const Guid&) = default;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry keys name classes.
PLATFORM_API std::string ToString(const Guid& guid);
PLATFORM_API std::optional<Guid> ParseGuid(const std::string& text);

inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;  // objects end through Release
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
    virtual HRESULT LockServer(int lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The count of live objects and server locks of one library, which its DllCanUnloadNow answers from.
class ModuleCount {
public:
    void Add() { count_.fetch_add(1); }
    void Remove() { count_.fetch_sub(1); }
    long Value() const { return count_.load(); }

private:
    std::atomic<long> count_{0};
};

// Reference counting for an object of a component library: starts at one reference, deletes itself
// when the last is released, and keeps its library's module count while it lives.
template <class Derived>
class RefCounted {
public:
    explicit RefCounted(ModuleCount& module) : module_(module) { module_.Add(); }
    virtual ~RefCounted() { module_.Remove(); }
    uint32_t AddRefImpl() { return refs_.fetch_add(1) + 1; }
    uint32_t ReleaseImpl() {
        uint32_t left = refs_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<uint32_t> refs_{1};
    ModuleCount& module_;
};

// The class factory of one class T (constructed from a ModuleCount&), which answers through its
// QueryInterface.
template <class T>
class ClassFactory final : public IClassFactory, private RefCounted<ClassFactory<T>> {
public:
    explicit ClassFactory(ModuleCount& module) : RefCounted<ClassFactory<T>>(module), module_(module) {}
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return this->AddRefImpl(); }
    uint32_t Release() override { return this->ReleaseImpl(); }
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T(module_);
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();  // the caller's reference, if any, is the one QueryInterface added
        return hr;
    }
    HRESULT LockServer(int lock) override {
        if (lock)
            module_.Add();
        else
            module_.Remove();
        return S_OK;
    }

private:
    ModuleCount& module_;
};

}  // namespace plat::com
