#pragma once
// libslidara: the co-operative presentation client, its host interface IMeeting (the program's side)
// and the two interfaces it answers.
#include <cstdint>

#include "msg/MessageRegistry.h"

#define SLIDARA_API extern "C" __attribute__((visibility("default")))

// The program's side; every result 0 = success; called on the UI thread. Name buffers hold 32 bytes.
class IMeeting {
public:
    virtual int Upload(const char* path) = 0;
    virtual int Download(const char* name, int flags) = 0;
    virtual int Send(const char* data, int len) = 0;
    virtual int GetIds(int* meetingId, int* ownUserId) = 0;
    virtual int GetUserName(int userId, char* out) = 0;
    virtual int GetMeetingName(int meetingId, char* out) = 0;
    virtual int Reserved(int a, int b, int c) = 0;

protected:
    ~IMeeting() = default;
};

class ICPresentation {
public:
    virtual int Show(bool show) = 0;
    // 0 after telling the meeting that this user presents; -1 (nothing sent) without the presenter right.
    virtual int AnnouncePresenter() = 0;
    virtual int SetDownloadDir(const char* dir) = 0;
    virtual int GetHwnd(plat::ui::Hwnd* out) = 0;
    virtual int SetLanguage(const char* file) = 0;

protected:
    ~ICPresentation() = default;
};

// How the meeting core reaches the presentation client: its packets and the meeting events it follows.
class ICPresentationEvents {
public:
    // One received presentation packet, valid during the call; handled before the call returns.
    virtual int OnReceive(const uint8_t* data, uint32_t length) = 0;
    // type 1 (a meeting event): arg 3 = the own entry succeeded (data non-null: the own user has just
    // taken the main place and is to be announced as presenter); arg 2 = the meeting was left.
    // type 2 (a document-sharing event, on the UI thread): arg 1 = a transfer's state changed (data: the
    // DSTransferInfo, valid during the call); arg 2 = the server re-keyed a transfer (data: two unsigned,
    // the old and the new id).
    virtual int OnEvent(int type, int arg, void* data) = 0;

protected:
    ~ICPresentationEvents() = default;
};

inline constexpr int kPresentationMeetingEvent = 1;
inline constexpr int kPresentationDocShareEvent = 2;
inline constexpr int kDocShareTransferState = 1;
inline constexpr int kDocShareTransferIdChanged = 2;

// Creates the client with its window under parent; host must outlive it. 0, or -1 with both outs null.
SLIDARA_API int CreateCPClient(plat::ui::Hwnd parent, IMeeting* host, ICPresentationEvents** events,
                               ICPresentation** presentation);
