// A stand-in for the outside USB camera library with the same exports, and controls for the tests:
// how many cameras it knows, what ZX_Control answers, and a record of the calls.
#define FAKE_API extern "C" __attribute__((visibility("default")))

#include <cstdio>

namespace {
int g_cameras = 0;
int g_controlResult = 1;
int g_controlCalls = 0, g_lastDirection = -1, g_lastDevice = -1;
int g_nameCalls = 0;
}  // namespace

FAKE_API void FakeCdll_Setup(int cameras, int controlResult) {
    g_cameras = cameras;
    g_controlResult = controlResult;
    g_controlCalls = g_nameCalls = 0;
    g_lastDirection = g_lastDevice = -1;
}
FAKE_API int FakeCdll_ControlCalls(int* direction, int* device) {
    *direction = g_lastDirection;
    *device = g_lastDevice;
    return g_controlCalls;
}
FAKE_API int FakeCdll_NameCalls() {
    return g_nameCalls;
}

#ifndef FAKE_CDLL_WITHOUT_CONTROL
FAKE_API int ZX_Control(int direction, int device) {
    ++g_controlCalls;
    g_lastDirection = direction;
    g_lastDevice = device;
    return g_controlResult;
}
#endif

FAKE_API int ZX_GetUsbName(char* name, int index) {
    ++g_nameCalls;
    if (index < 0 || index >= g_cameras) return 0;
    std::snprintf(name, 260, "Fake Camera %d", index);
    return 1;
}
