// A liboratel that records its calls: a component library serving COratel for IOratel.
#include <dlfcn.h>

#include "FakeLog.h"
#include "Oratel.h"
#include "com/ComRegistry.h"
#include "sys/RegistryStore.h"

using namespace plat::com;
using plat::ui::Hwnd;

namespace {

// Component double reached the COM way: DllGetClassObject gives out a class factory, which creates
// COratel objects that log their calls. The factory and the objects are both given this module
// count, which DllCanUnloadNow reads to decide whether the library may go. Registration stores the
// library's own path under the class id.
ModuleCount g_module;

class COratel final : public IOratel, private RefCounted<COratel> {
public:
    explicit COratel(ModuleCount& module) : RefCounted<COratel>(module) { fake::Record("COratel.new"); }
    ~COratel() override { fake::Record("COratel.delete"); }
    HRESULT QueryInterface(const Guid& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IOratel) {
            *out = static_cast<IOratel*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT Create(Hwnd parent, IOratelListen* listener, Hwnd* viewer) override {
        fake::Record("Oratel.Create %llu %d", static_cast<unsigned long long>(parent.value),
                     listener != nullptr);
        // Kept as a plain pointer with no reference taken, and set even when the creation below
        // fails.
        listener_ = listener;
        // S_FALSE counts as success for a sign test on the HRESULT, so a caller notices this
        // failure only by comparing with S_OK. The viewer output is left untouched.
        if (fake::ShouldFail("Oratel.Create")) return S_FALSE;
        viewer_ = Hwnd{0x0DA7E1};
        if (viewer) *viewer = viewer_;
        return S_OK;
    }
    HRESULT GetSafeHwnd(Hwnd* out) override {
        if (out) *out = viewer_;
        return S_OK;
    }
    HRESULT OnReceive(const uint8_t*, uint32_t length) override {
        fake::Record("Oratel.OnReceive %u", length);
        return S_OK;
    }
    HRESULT BeginLecture(Hwnd) override {
        fake::Record("Oratel.BeginLecture");
        if (listener_) {
            // Both callbacks run before BeginLecture returns, so the host sees a whole lecture
            // within its own call.
            listener_->BeginLecture();
            listener_->EndLecture();
        }
        return S_OK;
    }
    HRESULT SetLanguage(BSTR file, BSTR section) override {
        fake::Record("Oratel.SetLanguage %s %s", file.c_str(), section.c_str());
        return S_OK;
    }
    HRESULT Destroy() override {
        fake::Record("Oratel.Destroy");
        // From here GetSafeHwnd answers S_OK with an empty handle.
        viewer_ = Hwnd{};
        return S_OK;
    }

private:
    IOratelListen* listener_ = nullptr;
    Hwnd viewer_{};
};

}  // namespace

COM_SERVER_API HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(clsid == CLSID_Oratel)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new ClassFactory<COratel>(g_module);
    HRESULT hr = factory->QueryInterface(iid, out);
    // Drops the creator's reference. If QueryInterface succeeded, the caller's reference keeps the
    // factory alive; if not, the factory goes away here.
    factory->Release();
    return hr;
}

COM_SERVER_API HRESULT DllCanUnloadNow() {
    return g_module.Value() == 0 ? S_OK : S_FALSE;
}

COM_SERVER_API HRESULT DllRegisterServer() {
    Dl_info info{};
    // Looks up the file holding this very function, so the path registered is the one the library
    // was loaded from.
    if (!::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname) return E_FAIL;
    return RegisterServer(plat::RegistryStore::Instance(), CLSID_Oratel, info.dli_fname);
}

COM_SERVER_API HRESULT DllUnregisterServer() {
    return UnregisterServer(plat::RegistryStore::Instance(), CLSID_Oratel);
}
