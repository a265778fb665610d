#pragma once
// Window handles are returned by value to C++ callers only; the libraries are never called from C.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// libcobrova: web pages in tabs kept in step between the participants. The handle of every call is the
// one CreateCobrova answers.
#include <cstdint>

#include "msg/MessageRegistry.h"

#define COBROVA_API extern "C" __attribute__((visibility("default")))

// Called with each packet the co-browsing window sends; the result is not looked at.
using BrowseSendFunc = int (*)(const void* packet, int len);

COBROVA_API void* CreateCobrova(plat::ui::Hwnd parent);
COBROVA_API void SetCobrovaSendFunc(void* handle, BrowseSendFunc func);
// Copies the packet and posts it to the window; the post's result. Any thread.
COBROVA_API int OnCobrovaRecv(void* handle, const void* data, unsigned len);
COBROVA_API void SetCobrovaID(void* handle, int meeting, int user);
COBROVA_API void ClearCobrova(void* handle);
COBROVA_API plat::ui::Hwnd GetHandle(void* handle);
// docked: 0 floating; otherwise the value of the window brought forward when the tool is activated.
COBROVA_API void SetCobrovaStyle(void* handle, uint64_t docked);
COBROVA_API void SetCobrovaLang(void* handle, const char* file, const char* section);
COBROVA_API void DestroyCobrova(void* handle);
