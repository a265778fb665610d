#pragma once
// Window handles are returned by value to C++ callers only; the libraries are never called from C.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// libscribvel: the ten-page shared whiteboard. The handle of every call is the one CreateEB answers.
#include <cstdint>

#include "msg/MessageRegistry.h"

#define SCRIBVEL_API extern "C" __attribute__((visibility("default")))

// Called with one whole record; its first byte is its kind ('"' clears a page, '$' switches the page).
using EBSendFunc = int (*)(const char* record, int len);

SCRIBVEL_API void* CreateEB(plat::ui::Hwnd parent);
SCRIBVEL_API void SetEBSendFunc(void* handle, EBSendFunc func);
// Copies the record and posts it to the board view; the post's result. Any thread.
SCRIBVEL_API int OnEBReceive(void* handle, const char* data, unsigned len);
SCRIBVEL_API void SetEBID(void* handle, int meeting, int user);
SCRIBVEL_API void ClearEB(void* handle);
// The previous visibility of the whiteboard window.
SCRIBVEL_API int ShowEB(void* handle, int showCommand);
SCRIBVEL_API plat::ui::Hwnd GetEBHandle(void* handle);
// docked: 0 floating; otherwise the value of the window brought forward when the whiteboard is activated.
SCRIBVEL_API void SetEBStyle(void* handle, uint64_t docked);
SCRIBVEL_API void SetEBLang(void* handle, const char* file, const char* section);
SCRIBVEL_API void DestroyEB(void* handle);
