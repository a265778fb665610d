#pragma once
// PPTShare, the presentation host: the program's IMeeting for the presentation library, which owns the
// presentation client, and the document-sharing listener that passes transfer events on to it.
#include <functional>
#include <string>

#include "Foliant.h"
#include "Slidara.h"

struct FoliantCalls;

class PPTShare final : public IMeeting {
public:
    // Name look-ups: the user directory's text for a user, the meeting list's name for a meeting ("" when
    // not listed).
    struct Names {
        std::function<std::string(int userId)> user;
        std::function<std::string(int meetingId)> meeting;
    };
    // create: libslidara's CreateCPClient (null: the library is missing); docShare and its window may be
    // null. A client that fails to be created leaves both pointers null.
    PPTShare(plat::ui::Hwnd parent, decltype(&CreateCPClient) create, const FoliantCalls* docShare,
             plat::ui::Hwnd docShareWindow, const std::string& downloadDir, Names names);

    int Upload(const char* path) override;
    int Download(const char* name, int flags) override;
    int Send(const char* data, int len) override;
    int GetIds(int* meetingId, int* ownUserId) override;
    // At most 31 bytes of the name and its terminating zero.
    int GetUserName(int userId, char* out) override;
    int GetMeetingName(int meetingId, char* out) override;
    int Reserved(int, int, int) override { return 0; }

    ICPresentation* Presentation() const { return presentation_; }
    ICPresentationEvents* Events() const { return events_; }
    // The listener the main window registers with SetDSListener.
    IDSEventEx* DocShareListener() { return &dsEvents_; }

    static constexpr size_t kNameBytes = 32;

private:
    class DSEventImp final : public IDSEventEx {
    public:
        explicit DSEventImp(PPTShare& host) : host_(host) {}
        void OnDocumentList(int, const DocRecord*, int) override {}
        void OnTransferState(const DSTransferInfo* info) override;
        void OnTransferIdChanged(unsigned oldId, unsigned newId) override;
        void OnDeleteResult(int, const char*) override {}

    private:
        PPTShare& host_;
    };

    const FoliantCalls* docShare_;
    plat::ui::Hwnd docShareWindow_;
    Names names_;
    DSEventImp dsEvents_{*this};
    ICPresentation* presentation_ = nullptr;
    ICPresentationEvents* events_ = nullptr;
};
