/*
 * Gives the presentation library the services it asks of its host and passes document-sharing
 * transfer events to it. The constructor calls the library's factory, which delivers the client
 * and its event sink together. From then on the library calls back for transfers, sending, ids and
 * names. In the other direction, the nested listener turns transfer notices into OnEvent calls and
 * drops them while there is no sink.
 */
#include "PresentationHost.h"

#include <cstring>

#include "ToolBinding.h"
#include "ToolSend.h"
#include "meeting/MeetingGlobals.h"

namespace {

void CopyName(const std::string& text, char* out) {
    if (!out) return;
    // One byte is kept for the zero: a 40-byte name gives n = 31 and the zero lands in out[31], so
    // out must have room for 32 bytes.
    const size_t n = std::min(text.size(), PPTShare::kNameBytes - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

PPTShare::PPTShare(plat::ui::Hwnd parent, decltype(&CreateCPClient) create, const FoliantCalls* docShare,
                   plat::ui::Hwnd docShareWindow, const std::string& downloadDir, Names names)
    : docShare_(docShare), docShareWindow_(docShareWindow), names_(std::move(names)) {
    // The factory gets this object before the constructor has ended, but all members are
    // initialised by then. If any part fails, both pointers are nulled, so there is never a client
    // without its sink.
    if (!create || create(parent, this, &events_, &presentation_) != 0 || !presentation_ || !events_) {
        presentation_ = nullptr;
        events_ = nullptr;
        return;
    }
    presentation_->SetDownloadDir(downloadDir.c_str());
}

int PPTShare::Upload(const char* path) {
    // Without document sharing nothing is uploaded, yet the result is still 0; Download does the
    // same.
    if (docShare_ && docShareWindow_) docShare_->upload(docShareWindow_, path);
    return 0;
}

int PPTShare::Download(const char* name, int /*flags*/) {
    if (docShare_ && docShareWindow_) docShare_->download(docShareWindow_, name);
    return 0;
}

int PPTShare::Send(const char* data, int len) {
    SendPresentationData(data, len);
    return 0;
}

int PPTShare::GetIds(int* meetingId, int* ownUserId) {
    if (meetingId) *meetingId = static_cast<int>(CurrentMeetingId.load());
    if (ownUserId) *ownUserId = static_cast<int>(SavedOwnUserId());
    return 0;
}

int PPTShare::GetUserName(int userId, char* out) {
    CopyName(names_.user ? names_.user(userId) : std::to_string(userId), out);
    return 0;
}

int PPTShare::GetMeetingName(int meetingId, char* out) {
    CopyName(names_.meeting ? names_.meeting(meetingId) : std::string(), out);
    return 0;
}

void PPTShare::DSEventImp::OnTransferState(const DSTransferInfo* info) {
    if (ICPresentationEvents* events = host_.events_)
        events->OnEvent(kPresentationDocShareEvent, kDocShareTransferState,
                        const_cast<DSTransferInfo*>(info));
}

void PPTShare::DSEventImp::OnTransferIdChanged(unsigned oldId, unsigned newId) {
    // The pair, old id first, lives on the stack, so it is valid only during the OnEvent call.
    unsigned ids[2] = {oldId, newId};
    if (ICPresentationEvents* events = host_.events_)
        events->OnEvent(kPresentationDocShareEvent, kDocShareTransferIdChanged, ids);
}
