// A libscribvel that records its calls.
#include "FakeLog.h"
#include "Scribvel.h"

using plat::ui::Hwnd;

namespace {
// Whiteboard double whose opaque handle is a heap-allocated Board, living from CreateEB to
// DestroyEB. Calls are logged with their arguments; beyond that, the board remembers its send
// function and whether it is shown, which ShowEB reports back.
struct Board {
    EBSendFunc send = nullptr;
    int shown = 0;
};
}  // namespace

SCRIBVEL_API void* CreateEB(Hwnd parent) {
    fake::Record("CreateEB %llu", static_cast<unsigned long long>(parent.value));
    return fake::ShouldFail("CreateEB") ? nullptr : new Board;
}
SCRIBVEL_API void SetEBSendFunc(void* h, EBSendFunc func) {
    fake::Record("SetEBSendFunc %d", func != nullptr);
    static_cast<Board*>(h)->send = func;
}
SCRIBVEL_API int OnEBReceive(void*, const char* data, unsigned len) {
    // The first byte identifies the packet in the log. With length 0 the data is not read and the
    // line ends in "-".
    fake::Record("OnEBReceive %u %c", len, len ? data[0] : '-');
    return 1;
}
SCRIBVEL_API void SetEBID(void*, int meeting, int user) {
    fake::Record("SetEBID %d %d", meeting, user);
}
SCRIBVEL_API void ClearEB(void*) {
    fake::Record("ClearEB");
}
SCRIBVEL_API int ShowEB(void* h, int command) {
    fake::Record("ShowEB %d", command);
    auto* board = static_cast<Board*>(h);
    int previous = board->shown;
    // Any nonzero command counts as shown. On a new board ShowEB(5) returns 0, and a following
    // ShowEB(0) returns 1.
    board->shown = command != 0;
    return previous;
}
SCRIBVEL_API Hwnd GetEBHandle(void*) {
    fake::Record("GetEBHandle");
    return Hwnd{0x5C81B};
}
SCRIBVEL_API void SetEBStyle(void*, uint64_t docked) {
    fake::Record("SetEBStyle %llu", static_cast<unsigned long long>(docked));
}
SCRIBVEL_API void SetEBLang(void*, const char* file, const char* section) {
    fake::Record("SetEBLang %s %s", fake::Text(file), fake::Text(section));
}
SCRIBVEL_API void DestroyEB(void* h) {
    fake::Record("DestroyEB");
    // Must get the type back before deleting, since the handle is a void pointer.
    delete static_cast<Board*>(h);
}
