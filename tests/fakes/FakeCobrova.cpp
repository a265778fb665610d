// A libcobrova that records its calls.
#include "Cobrova.h"
#include "FakeLog.h"

using plat::ui::Hwnd;

namespace {
// Browser double behind a C interface: the opaque handle is a heap-allocated Browser, made by
// CreateCobrova and freed by DestroyCobrova. The calls between them log their arguments, and only
// SetCobrovaSendFunc looks inside the handle.
struct Browser {
    BrowseSendFunc send = nullptr;
};
}  // namespace

COBROVA_API void* CreateCobrova(Hwnd parent) {
    // A variadic call converts nothing to fit %llu, hence the cast to exactly that type.
    fake::Record("CreateCobrova %llu", static_cast<unsigned long long>(parent.value));
    return fake::ShouldFail("CreateCobrova") ? nullptr : new Browser;
}
COBROVA_API void SetCobrovaSendFunc(void* h, BrowseSendFunc func) {
    fake::Record("SetCobrovaSendFunc %d", func != nullptr);
    // The handle is dereferenced, so it must be a live one from CreateCobrova.
    static_cast<Browser*>(h)->send = func;
}
COBROVA_API int OnCobrovaRecv(void*, const void*, unsigned len) {
    fake::Record("OnCobrovaRecv %u", len);
    return 1;
}
COBROVA_API void SetCobrovaID(void*, int meeting, int user) {
    fake::Record("SetCobrovaID %d %d", meeting, user);
}
COBROVA_API void ClearCobrova(void*) {
    fake::Record("ClearCobrova");
}
COBROVA_API Hwnd GetHandle(void*) {
    fake::Record("GetHandle");
    return Hwnd{0xC0B};
}
COBROVA_API void SetCobrovaStyle(void*, uint64_t docked) {
    fake::Record("SetCobrovaStyle %llu", static_cast<unsigned long long>(docked));
}
COBROVA_API void SetCobrovaLang(void*, const char* file, const char* section) {
    fake::Record("SetCobrovaLang %s %s", fake::Text(file), fake::Text(section));
}
COBROVA_API void DestroyCobrova(void* h) {
    fake::Record("DestroyCobrova");
    // The cast back gives delete the real type; a null handle is harmless here.
    delete static_cast<Browser*>(h);
}
