/*
 * Answers the lecture server's calls, holding only the main window's handle, the end-of-lecture
 * function and a flag. OnBeginDraw sets the flag and OnStop clears it, which limits the page
 * switch to one per lecture.
 */
#include "LectureHost.h"

#include <climits>

#include "ToolSend.h"
#include "net/SendQueue.h"
#include "protocol/CoreMessages.h"

using namespace plat::com;

COratelListen::COratelListen(plat::ui::Hwnd mainWindow, std::function<void()> endLecture)
    : mainWindow_(mainWindow), endLecture_(std::move(endLecture)) {}

HRESULT COratelListen::QueryInterface(const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOratelListen) {
        *out = static_cast<IOratelListen*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT COratelListen::Send(const char* data, unsigned len) {
    // A length that does not fit an int goes on as -1 instead of wrapping to some other value.
    SendLectureData(data, len > static_cast<unsigned>(INT_MAX) ? -1 : static_cast<int>(len));
    return S_OK;
}

HRESULT COratelListen::EndLecture() {
    if (endLecture_) endLecture_();
    return S_OK;
}

HRESULT COratelListen::GetBufferSize() {
    const uint32_t bytes = SendQueueBytes.load();
    // Capped because a larger count would turn negative, which an HRESULT caller reads as failure.
    return static_cast<HRESULT>(std::min<uint32_t>(bytes, INT32_MAX));
}

HRESULT COratelListen::OnBeginDraw(int /*isKeyFrame*/) {
    if (!firstFrameShown_) {
        plat::ui::PostMessage(mainWindow_, WM_SHOWADDONPAGE, kLecturePage, 0);
        firstFrameShown_ = true;
    }
    return S_OK;
}

HRESULT COratelListen::OnStop() {
    firstFrameShown_ = false;
    return S_OK;
}
