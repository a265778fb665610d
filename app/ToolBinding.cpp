/*
 * Loads the tool libraries, creates the tools and passes meeting data to them. CreateTools sets
 * the send port, then each Create function resolves its library's exports and makes its tool; on
 * failure the tool's handle stays null. Incoming data arrives through the On...Data methods, which
 * test that handle before calling the tool, and outgoing data leaves through the Send callbacks
 * installed at creation. Lecture differs: it comes from the component registry. The destructor
 * releases no tool, so Destroy has to be called before the object goes.
 */
#include "ToolBinding.h"

#include <utility>

#include "base/AppLogger.h"
#include "com/ComRegistry.h"

namespace {

constexpr int kShowCommand = 5;  // SW_SHOW
constexpr uint32_t kShowWhiteboardFloor = 6003;

// Opens lib<name>.so and fills every entry; false (tool missing) when one is absent.
template <class... Entries>
bool Resolve(ToolLibrary& library, Entries&&... entries) {
    // The fold stops at the first export that is absent and leaves the later slots as they were.
    // The callers then create no tool, so the null handle is what tells that the table may be
    // incomplete.
    return library.IsOpen() && (library.Find(entries.first, entries.second) && ...);
}

template <class Fn>
std::pair<const char*, Fn&> Entry(const char* name, Fn& slot) {
    // The pair holds a reference to the slot, so Find writes straight into the caller's table or
    // local variable.
    return {name, slot};
}

// Makes one tool and gives it its send callback; a tool that fails to be made is logged and left out.
template <class Handle, class Make, class Install>
Handle MakeTool(const char* what, Make make, Install install) {
    Handle tool = make();
    if (!tool) {
        AppLogger::Instance().Printf("%s could not be created", what);
        return tool;
    }
    // Reached only with a tool that exists, so the install lambdas need no null check of their
    // own.
    install(tool);
    return tool;
}

}  // namespace

ToolBinding::ToolBinding(std::filesystem::path folder, ToolSendPort& port, ToolCommandPort& commands)
    : folder_(std::move(folder)), port_(port), commands_(commands) {}

ToolBinding::~ToolBinding() = default;

void ToolBinding::CreateTools(plat::ui::Hwnd mainWindow, plat::RegistryStore& registry) {
    // Comes before the tools are created, so that a tool which sends as soon as it has its
    // callback already finds a port.
    SetToolSendPort(&port_);
    CreateDocShare(mainWindow);
    CreateWhiteboard(mainWindow);
    CreateBrowser(mainWindow);
    CreatePoll();
    CreateLecture(registry);
}

void ToolBinding::CreateDocShare(plat::ui::Hwnd mainWindow) {
    // The library object ends with this function, but the code stays loaded, so the pointers
    // stored in foliant_ remain valid. The other Create functions rely on the same.
    ToolLibrary library(folder_, "foliant");
    FoliantCalls& f = foliant_;
    if (!Resolve(library, Entry("CreateDS", f.create), Entry("SetDSSendFunc", f.setSendFunc),
                 Entry("OnDSRecv", f.receive), Entry("SetDSUserId", f.setUserId),
                 Entry("SetDSMeetingId", f.setMeetingId), Entry("SetDSLang", f.setLang),
                 Entry("SetDSListener", f.setListener), Entry("SetDSADPath", f.setDownloadPath),
                 Entry("SetDSPop", f.setPop), Entry("UpDSFile", f.upload), Entry("GetDSFile", f.download)))
        return;
    docShare_ = MakeTool<plat::ui::Hwnd>(
        "Document sharing", [&] { return f.create(mainWindow); },
        [&](plat::ui::Hwnd w) { f.setSendFunc(w, &SendDocShareData); });
}

void ToolBinding::CreateWhiteboard(plat::ui::Hwnd mainWindow) {
    ToolLibrary library(folder_, "scribvel");
    ScribvelCalls& s = scribvel_;
    if (!Resolve(library, Entry("CreateEB", s.create), Entry("SetEBSendFunc", s.setSendFunc),
                 Entry("OnEBReceive", s.receive), Entry("SetEBID", s.setId), Entry("ClearEB", s.clear),
                 Entry("ShowEB", s.show), Entry("GetEBHandle", s.window), Entry("SetEBStyle", s.setStyle),
                 Entry("SetEBLang", s.setLang), Entry("DestroyEB", s.destroy)))
        return;
    whiteboard_ = MakeTool<void*>(
        "Whiteboard", [&] { return s.create(mainWindow); },
        [&](void* h) { s.setSendFunc(h, &SendWhiteboardData); });
}

void ToolBinding::CreateBrowser(plat::ui::Hwnd mainWindow) {
    ToolLibrary library(folder_, "cobrova");
    CobrovaCalls& c = cobrova_;
    if (!Resolve(library, Entry("CreateCobrova", c.create), Entry("SetCobrovaSendFunc", c.setSendFunc),
                 Entry("OnCobrovaRecv", c.receive), Entry("SetCobrovaID", c.setId),
                 Entry("ClearCobrova", c.clear), Entry("GetHandle", c.window),
                 Entry("SetCobrovaStyle", c.setStyle), Entry("SetCobrovaLang", c.setLang),
                 Entry("DestroyCobrova", c.destroy)))
        return;
    browser_ = MakeTool<void*>(
        "Co-browsing", [&] { return c.create(mainWindow); },
        [&](void* h) { c.setSendFunc(h, &SendBrowseData); });
}

void ToolBinding::CreatePoll() {
    ToolLibrary library(folder_, "ballotix");
    decltype(&CreatePollClient) create = nullptr;
    if (!Resolve(library, Entry("CreatePollClient", create))) return;
    // The factory takes no arguments and serves directly as the make step. Everything later goes
    // through IPollClient's own methods, so no table of exports is kept for this tool.
    poll_ = MakeTool<IPollClient*>("Polling", create, [](IPollClient* p) { p->SetSendFunc(&SendPollData); });
}

void ToolBinding::CreateLecture(plat::RegistryStore& registry) {
    using namespace plat::com;
    void* object = nullptr;
    HRESULT hr = CoCreateInstance(registry, CLSID_Oratel, IID_IOratel, &object);
    // Unregistered, or registered to a library that is gone: the one beside the program serves.
    if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND) {
        const std::filesystem::path library = folder_ / "liboratel.so";
        std::error_code ec;
        // The error_code form answers false instead of throwing when the path cannot be examined.
        // If the file is absent or registering fails, hr keeps the first error, and that is the
        // code logged below.
        if (std::filesystem::is_regular_file(library, ec) &&
            Succeeded(RegisterServer(registry, CLSID_Oratel, library)))
            hr = CoCreateInstance(registry, CLSID_Oratel, IID_IOratel, &object);
    }
    // Other failures, such as a class that does not offer the interface, come straight here
    // without a second attempt.
    if (!Succeeded(hr) || !object) {
        AppLogger::Instance().Printf("Lecture server not created (0x%08X)", static_cast<unsigned>(hr));
        return;
    }
    lecture_ = static_cast<IOratel*>(object);
}

decltype(&CreateCPClient) ToolBinding::PresentationFactory() {
    ToolLibrary library(folder_, "slidara");
    decltype(&CreateCPClient) create = nullptr;
    // Each call opens the library again; dlopen then hands back the copy already loaded, so
    // repeated calls are cheap and give the same function.
    return Resolve(library, Entry("CreateCPClient", create)) ? create : nullptr;
}

int ToolBinding::OnWhiteboardData(const void* data, unsigned len) {
    if (whiteboard_) scribvel_.receive(whiteboard_, static_cast<const char*>(data), len);
    return 0;
}

int ToolBinding::OnBrowseData(const void* data, unsigned len) {
    if (browser_) cobrova_.receive(browser_, data, len);
    return 0;
}

int ToolBinding::OnDocShareData(const void* data, unsigned len) {
    if (docShare_) foliant_.receive(docShare_, data, static_cast<int>(len), 0);
    return 0;
}

int ToolBinding::OnPollData(const void* data, unsigned len) {
    // The own user id is read for each block, so a change of user takes effect without telling the
    // tool.
    if (poll_) poll_->OnReceive(data, len, static_cast<int>(port_.OwnUserId()));
    return 0;
}

void ToolBinding::OnShowWhiteboard() {
    // Two 32-bit words, 8 bytes in all. The command is sent whether or not there is a whiteboard
    // to show.
    const uint32_t floor[2] = {kShowWhiteboardFloor, 0};
    commands_.SendFloorCommand(floor, sizeof floor);
    if (whiteboard_) scribvel_.show(whiteboard_, kShowCommand);
}

void ToolBinding::OnCommand1058() {
    commands_.Send1061(port_.MeetingId(), port_.OwnUserId());
}

void ToolBinding::Destroy() {
    // std::exchange empties the member before destroy runs, so a call back into this object from
    // there finds no whiteboard, and a second Destroy skips it. The tools below are given up the
    // same way.
    if (whiteboard_) scribvel_.destroy(std::exchange(whiteboard_, nullptr));
    if (browser_) {
        cobrova_.clear(browser_);
        cobrova_.destroy(std::exchange(browser_, nullptr));
    }
    if (poll_) std::exchange(poll_, nullptr)->Close();
    if (lecture_) {
        // The object is told to shut down while the reference from CoCreateInstance still holds
        // it; Release then gives that reference back.
        lecture_->Destroy();
        std::exchange(lecture_, nullptr)->Release();
    }
    // Done last, so that anything the tools send while closing still has a port to go through.
    SetToolSendPort(nullptr);
}
