#pragma once
// The tool libraries as the main window holds them: each opened from the program's folder, created once,
// given its send callback; the receive hand-offs the core's router calls; commands 180 and 1058. A tool
// whose library is missing (or whose creation fails) is left out: its hand-offs and commands do nothing.
#include <filesystem>
#include <memory>
#include <optional>

#include "Ballotix.h"
#include "Cobrova.h"
#include "Foliant.h"
#include "Oratel.h"
#include "Scribvel.h"
#include "Slidara.h"
#include "ToolLibrary.h"
#include "ToolSend.h"

namespace plat {
class RegistryStore;
}

// The exports of libfoliant the program calls.
struct FoliantCalls {
    decltype(&CreateDS) create = nullptr;
    decltype(&SetDSSendFunc) setSendFunc = nullptr;
    decltype(&OnDSRecv) receive = nullptr;
    decltype(&SetDSUserId) setUserId = nullptr;
    decltype(&SetDSMeetingId) setMeetingId = nullptr;
    decltype(&SetDSLang) setLang = nullptr;
    decltype(&SetDSListener) setListener = nullptr;
    decltype(&SetDSADPath) setDownloadPath = nullptr;
    decltype(&SetDSPop) setPop = nullptr;
    decltype(&UpDSFile) upload = nullptr;
    decltype(&GetDSFile) download = nullptr;
};

struct ScribvelCalls {
    decltype(&CreateEB) create = nullptr;
    decltype(&SetEBSendFunc) setSendFunc = nullptr;
    decltype(&OnEBReceive) receive = nullptr;
    decltype(&SetEBID) setId = nullptr;
    decltype(&ClearEB) clear = nullptr;
    decltype(&ShowEB) show = nullptr;
    decltype(&GetEBHandle) window = nullptr;
    decltype(&SetEBStyle) setStyle = nullptr;
    decltype(&SetEBLang) setLang = nullptr;
    decltype(&DestroyEB) destroy = nullptr;
};

struct CobrovaCalls {
    decltype(&CreateCobrova) create = nullptr;
    decltype(&SetCobrovaSendFunc) setSendFunc = nullptr;
    decltype(&OnCobrovaRecv) receive = nullptr;
    decltype(&SetCobrovaID) setId = nullptr;
    decltype(&ClearCobrova) clear = nullptr;
    decltype(&GetHandle) window = nullptr;
    decltype(&SetCobrovaStyle) setStyle = nullptr;
    decltype(&SetCobrovaLang) setLang = nullptr;
    decltype(&DestroyCobrova) destroy = nullptr;
};

// What commands 180 and 1058 need of the meeting core besides the send port.
class ToolCommandPort {
public:
    virtual ~ToolCommandPort() = default;
    virtual int SendFloorCommand(const void* record, int length) = 0;
    virtual int Send1061(uint32_t meeting, uint32_t user) = 0;
};

class ToolBinding {
public:
    // folder: where the tool libraries are looked for (the program's own folder); port: ids and sending.
    ToolBinding(std::filesystem::path folder, ToolSendPort& port, ToolCommandPort& commands);
    ~ToolBinding();
    ToolBinding(const ToolBinding&) = delete;
    ToolBinding& operator=(const ToolBinding&) = delete;

    // Creates document sharing, the whiteboard, co-browsing and polling under mainWindow and installs
    // their send callbacks; then the lecture server through the component registry (registering the
    // lecture library beside the program when the registry does not know it or names a library that does
    // not open).
    void CreateTools(plat::ui::Hwnd mainWindow, plat::RegistryStore& registry);

    // Receive hand-offs (the transport's parser thread); each calls one tool entry and keeps nothing.
    int OnWhiteboardData(const void* data, unsigned len);
    int OnBrowseData(const void* data, unsigned len);
    int OnDocShareData(const void* data, unsigned len);
    int OnPollData(const void* data, unsigned len);
    // Command 180: the floor command {6003, 0}, then the whiteboard shown.
    void OnShowWhiteboard();
    // Command 1058: meeting request 1061 for the current meeting and the own user.
    void OnCommand1058();
    // Shut-down order: whiteboard, co-browsing, polling, lecture server.
    void Destroy();

    // The tools (null / empty when missing).
    plat::ui::Hwnd DocShareWindow() const { return docShare_; }
    const FoliantCalls* DocShare() const { return docShare_ ? &foliant_ : nullptr; }
    void* Whiteboard() const { return whiteboard_; }
    const ScribvelCalls& WhiteboardCalls() const { return scribvel_; }
    void* Browser() const { return browser_; }
    const CobrovaCalls& BrowserCalls() const { return cobrova_; }
    IPollClient* Poll() const { return poll_; }
    IOratel* Lecture() const { return lecture_; }
    // libslidara's CreateCPClient, or null when the library is missing.
    decltype(&CreateCPClient) PresentationFactory();

private:
    void CreateDocShare(plat::ui::Hwnd mainWindow);
    void CreateWhiteboard(plat::ui::Hwnd mainWindow);
    void CreateBrowser(plat::ui::Hwnd mainWindow);
    void CreatePoll();
    void CreateLecture(plat::RegistryStore& registry);

    std::filesystem::path folder_;
    ToolSendPort& port_;
    ToolCommandPort& commands_;
    FoliantCalls foliant_;
    ScribvelCalls scribvel_;
    CobrovaCalls cobrova_;
    plat::ui::Hwnd docShare_{};
    void* whiteboard_ = nullptr;
    void* browser_ = nullptr;
    IPollClient* poll_ = nullptr;
    IOratel* lecture_ = nullptr;
};
