#pragma once
// Window handles are returned by value to C++ callers only; the libraries are never called from C.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// libfoliant: document sharing. The program creates its window, gives it the send callback, its ids and
// folders, and feeds it the received document-sharing packets. Every call but CreateDS posts a command to
// the window (strings copied first).
#include "msg/MessageRegistry.h"

#define FOLIANT_API extern "C" __attribute__((visibility("default")))

struct DocRecord;       // one entry of the meeting's document list
struct DSTransferInfo;  // the state of one upload or download

// Called with each packet the library sends, its length and the meeting id SetDSMeetingId gave it.
using DSSendFunc = int (*)(const void* packet, int len, unsigned meetingId);

// A second event sink beside the window's own; called on the UI thread; keeps none of the pointers.
class IDSEventEx {
public:
    virtual void OnDocumentList(int code, const DocRecord* records, int count) = 0;
    virtual void OnTransferState(const DSTransferInfo* info) = 0;
    virtual void OnTransferIdChanged(unsigned oldId, unsigned newId) = 0;
    virtual void OnDeleteResult(int code, const char* name) = 0;

protected:
    ~IDSEventEx() = default;
};

FOLIANT_API plat::ui::Hwnd CreateDS(plat::ui::Hwnd parent);
FOLIANT_API int SetDSSendFunc(plat::ui::Hwnd window, DSSendFunc func);
// Null data, a negative len or one above 4,608 is ignored; otherwise copied and posted. Any thread.
FOLIANT_API void OnDSRecv(plat::ui::Hwnd window, const void* data, int len, int extra);
FOLIANT_API void SetDSUserId(plat::ui::Hwnd window, unsigned user);
FOLIANT_API void SetDSMeetingId(plat::ui::Hwnd window, unsigned meeting);
FOLIANT_API void SetDSLang(plat::ui::Hwnd window, const char* file);
FOLIANT_API void SetDSListener(plat::ui::Hwnd window, IDSEventEx* listener);
FOLIANT_API void SetDSADPath(plat::ui::Hwnd window, const char* folder);
FOLIANT_API int SetDSPop(plat::ui::Hwnd window, plat::ui::Hwnd dockParent);
FOLIANT_API void UpDSFile(plat::ui::Hwnd window, const char* localPath);
FOLIANT_API void GetDSFile(plat::ui::Hwnd window, const char* name);
