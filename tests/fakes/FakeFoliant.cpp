// A libfoliant that records its calls.
#include "FakeLog.h"
#include "Foliant.h"

using plat::ui::Hwnd;

namespace {
// Document tool double that keeps no state: every successful CreateDS returns this same window
// value, and later calls log what they are given. A test can tell that the host passes the handle
// back, because CreateDS's result appears in the log as 251730503. SetDSListener also fires events
// at the host.
constexpr uint64_t kWindow = 0xF011A47;
}

FOLIANT_API Hwnd CreateDS(Hwnd parent) {
    fake::Record("CreateDS %llu", static_cast<unsigned long long>(parent.value));
    // Failure is an empty Hwnd rather than an error code.
    return fake::ShouldFail("CreateDS") ? Hwnd{} : Hwnd{kWindow};
}
FOLIANT_API int SetDSSendFunc(Hwnd w, DSSendFunc func) {
    fake::Record("SetDSSendFunc %llu %d", static_cast<unsigned long long>(w.value), func != nullptr);
    return 1;
}
FOLIANT_API void OnDSRecv(Hwnd w, const void*, int len, int extra) {
    fake::Record("OnDSRecv %llu %d %d", static_cast<unsigned long long>(w.value), len, extra);
}
FOLIANT_API void SetDSUserId(Hwnd, unsigned user) {
    fake::Record("SetDSUserId %u", user);
}
FOLIANT_API void SetDSMeetingId(Hwnd, unsigned meeting) {
    fake::Record("SetDSMeetingId %u", meeting);
}
FOLIANT_API void SetDSLang(Hwnd, const char* file) {
    fake::Record("SetDSLang %s", fake::Text(file));
}
FOLIANT_API void SetDSListener(Hwnd, IDSEventEx* listener) {
    // Logged before the events go out, so lines the listener causes come after this one.
    fake::Record("SetDSListener %d", listener != nullptr);
    // The listener must take every event without effect on anybody else.
    if (listener) {
        // The events arrive inside the registering call, so the listener must be ready before it
        // is passed in. The empty list comes as a null pointer with count 0.
        listener->OnDocumentList(0, nullptr, 0);
        listener->OnTransferState(nullptr);
        listener->OnTransferIdChanged(1, 2);
        listener->OnDeleteResult(0, "x");
    }
}
FOLIANT_API void SetDSADPath(Hwnd, const char* folder) {
    fake::Record("SetDSADPath %s", fake::Text(folder));
}
FOLIANT_API int SetDSPop(Hwnd, Hwnd dock) {
    fake::Record("SetDSPop %llu", static_cast<unsigned long long>(dock.value));
    return 1;
}
FOLIANT_API void UpDSFile(Hwnd, const char* path) {
    fake::Record("UpDSFile %s", fake::Text(path));
}
FOLIANT_API void GetDSFile(Hwnd, const char* name) {
    fake::Record("GetDSFile %s", fake::Text(name));
}
