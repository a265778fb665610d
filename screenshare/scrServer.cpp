/*
 * Keeps the table of viewers and the one desktop they share. AddClient enters a viewer as pending,
 * Authenticated moves it to the authenticated list and creates the desktop if needed, and
 * RemoveClient drops the desktop once no authenticated viewer is left. Desktop events fan out to
 * the authenticated viewers. Where locks nest, desktopLock_ is taken before clientsLock_, and
 * settingsLock_ comes last. Leaving the lists and ending a thread are separate steps, both
 * signalled through gone_.
 */
#include "scrServer.h"

#include <algorithm>
#include <atomic>

#include "ScreenDesktop.h"
#include "ServerLog.h"
#include "scrBuffer.h"
#include "scrClient.h"
#include "scrDesktop.h"
#include "sys/InstanceLock.h"

namespace {

constexpr const char* kModule = "scrServer";

// The answer tells whether the id was listed, so RemoveClient can use the call as test and removal
// in one.
bool Remove(std::deque<uint16_t>& list, uint16_t id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool Contains(const std::deque<uint16_t>& list, uint16_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

bool IsFirstServerInstance() {
    // The lock is the process's from the first ask on; a second ask in the same process answers false,
    // as a second creation of a named mutex would.
    static std::atomic<bool> asked{false};
    // The exchange is atomic, so of two threads asking at once only one goes on to the lock.
    if (asked.exchange(true)) return false;
    return plat::AcquireInstanceLock("ScrShare_Instance_Mutex");
}

scrServer::scrServer() {
    password_ = scrPasswd::FromClear("");
    viewOnlyPassword_ = password_;
    factory_ = [](scrServer* server) -> std::shared_ptr<ScreenDesktop> {
        // The display name is read when a desktop is made, so a later SetDisplayName takes effect
        // with the next desktop.
        return std::make_shared<scrDesktop>(server, server->DisplayName());
    };
}

scrServer::~scrServer() {
    // The viewer threads use this object to their last step: it may not go before they have. They are
    // told to stop (their sockets shut), so they end; the log says when one is slow about it.
    DropAuthViewers();
    DropUnauthViewers();
    // A viewer that moves from pending to authenticated between the two drops is missed by both.
    // Dropping again in each round catches it.
    while (!AwaitViewerThreadsEnded(std::chrono::seconds(10))) {
        SCR_LOG(0, kModule, "waiting for viewer threads to end");
        DropAuthViewers();
        DropUnauthViewers();
    }
    std::lock_guard<std::mutex> guard(desktopLock_);
    desktop_.reset();
}

// The caller holds clientsLock_. The search starts at 1, so id 0 is never handed out, and -1 means
// that the table is full.
int scrServer::FindFreeId() {
    for (int id = 1; id < kTableSize; ++id)
        if (!table_[id]) return id;
    return -1;
}

// Answers the new id, or -1 on failure. The clients lock is held throughout, so nobody sees a
// half-registered viewer and the chosen slot cannot be taken meanwhile.
int scrServer::AddClient(std::unique_ptr<ScrSocket> socket, bool authenticated, bool shared, bool keyboard,
                         bool pointer) {
    if (!socket) return -1;
    std::lock_guard<std::mutex> guard(clientsLock_);
    int id = FindFreeId();
    if (id < 0) {
        SCR_LOG(0, kModule, "too many clients already connected");
        return -1;
    }
    auto* client = new (std::nothrow) scrClient(this, uint16_t(id));
    if (!client) {
        SCR_LOG(0, kModule, "failed to allocate client object");
        return -1;
    }
    // Takes settingsLock_ while clientsLock_ is held. Code holding settingsLock_ must therefore
    // not ask for clientsLock_, or the two could deadlock.
    const bool allowed = RemoteInputAllowed();
    client->EnableKeyboard(keyboard && allowed);
    client->EnablePointer(pointer && allowed);
    table_[id] = client;
    unauthenticated_.push_back(uint16_t(id));
    ++liveThreads_;
    // The viewer is already fully registered when Init runs. On failure each step is taken back;
    // pop_back removes the right id because the lock has kept it last in the list.
    if (!client->Init(std::move(socket), authenticated, shared)) {
        SCR_LOG(0, kModule, "failed to initialize client object");
        table_[id] = nullptr;
        unauthenticated_.pop_back();
        --liveThreads_;
        delete client;
        return -1;
    }
    SCR_LOG(9, kModule, "AddClient() done");
    return id;
}

// Makes a pending viewer a full one: finds or creates the desktop, gives the viewer a buffer on it
// and lists it as authenticated. Both locks are held to the end, so two viewers arriving together
// cannot each create a desktop.
bool scrServer::Authenticated(uint16_t id) {
    // Desktops and buffers that are dropped here go only after both locks are released: a desktop's
    // thread may be waiting for the clients lock in a fan-out.
    std::shared_ptr<ScreenDesktop> discarded;
    std::unique_ptr<scrBuffer> buffer;
    std::lock_guard<std::mutex> desktopGuard(desktopLock_);
    std::lock_guard<std::mutex> guard(clientsLock_);
    // A repeated call for an authenticated viewer answers true and changes nothing; an unknown id
    // answers false. Past this line the id is known to be a valid table index.
    if (!Contains(unauthenticated_, id)) return Contains(authenticated_, id);
    scrClient* client = table_[id];
    Remove(unauthenticated_, id);
    auto fail = [&](const char* why) {
        SCR_LOG(0, kModule, "%s", why);
        // The viewer leaves the table at once; its thread ends on the shut socket.
        table_[id] = nullptr;
        client->Kill();
        gone_.notify_all();
        return false;
    };
    // A desktop whose thread has ended serves nobody: the new viewer gets a new one (the old object
    // lives on while older viewers' framebuffers still hold it).
    if (desktop_ && !desktop_->Running()) discarded = std::move(desktop_);
    bool madeDesktop = false;
    if (!desktop_) {
        desktop_ = factory_ ? factory_(this) : nullptr;
        if (!desktop_) return fail("failed to allocate desktop object");
        madeDesktop = true;
        if (!desktop_->Init()) {
            discarded = std::move(desktop_);
            return fail("failed to initialize desktop object");
        }
    }
    buffer = std::make_unique<scrBuffer>(desktop_);
    if (!buffer->Ready()) {
        // A desktop made just for this viewer is given up again only if nobody else is
        // authenticated. Otherwise it stays until RemoveClient finds the authenticated list empty.
        if (madeDesktop && authenticated_.empty()) discarded = std::move(desktop_);
        return fail("failed to allocate buffer object");
    }
    client->AttachBuffer(std::move(buffer));
    // Listed only after the buffer is attached, because from this entry on the fan-outs reach the
    // viewer.
    authenticated_.push_back(id);
    SCR_LOG(9, kModule, "Authenticated() done");
    return true;
}

// Takes a viewer out of the table and its list, and retires the desktop when no authenticated
// viewer remains. Pending viewers do not keep the desktop alive; Authenticated makes a new one for
// them.
void scrServer::RemoveClient(uint16_t id, const scrClient* client) {
    std::shared_ptr<ScreenDesktop> retired;
    {
        std::lock_guard<std::mutex> desktopGuard(desktopLock_);
        {
            std::lock_guard<std::mutex> guard(clientsLock_);
            // Ids are reused, so a given client pointer must still match the slot. Without it, a
            // late call could remove the viewer that took over the id. A null client removes by id
            // alone.
            const bool ours = id < kTableSize && (!client || table_[id] == client);
            if (ours && Remove(unauthenticated_, id)) {
                SCR_LOG(9, kModule, "removing unauthorised client");
                table_[id] = nullptr;
            } else if (ours && Remove(authenticated_, id)) {
                SCR_LOG(9, kModule, "removing authorised client");
                table_[id] = nullptr;
            }
            gone_.notify_all();
            if (authenticated_.empty() && desktop_) {
                SCR_LOG(0, kModule, "deleting desktop server");
                retired = std::move(desktop_);
            }
        }
        // The desktop's thread may be inside a fan-out waiting for the clients lock: stop it outside it.
        retired.reset();
        SCR_LOG(9, kModule, "RemoveClient() done");
    }
}

void scrServer::ThreadEnded() {
    std::lock_guard<std::mutex> guard(clientsLock_);
    --liveThreads_;
    // Notifying under the lock matters: the destructor's wait cannot return, and gone_ cannot be
    // destroyed, until this call is finished.
    gone_.notify_all();
}

void scrServer::KillClient(uint16_t id) {
    std::lock_guard<std::mutex> guard(clientsLock_);
    if (id < kTableSize && table_[id]) {
        SCR_LOG(9, kModule, "%s",
                Contains(unauthenticated_, id) ? "killing unauth client" : "killing auth client");
        // Kill leaves table and lists alone here; the entry stays until RemoveClient takes it out.
        table_[id]->Kill();
    }
    SCR_LOG(9, kModule, "KillClient() done");
}

int scrServer::AuthenticatedCount() {
    std::lock_guard<std::mutex> guard(clientsLock_);
    return int(authenticated_.size());
}

int scrServer::PendingCount() {
    std::lock_guard<std::mutex> guard(clientsLock_);
    return int(unauthenticated_.size());
}

// The caller holds clientsLock_, which keeps both the list and the table still during the walk.
void scrServer::DropList(const std::deque<uint16_t>& list, const char* what) {
    for (uint16_t id : list) {
        SCR_LOG(9, kModule, "%s", what);
        if (table_[id]) table_[id]->Kill();
    }
}

void scrServer::DropAuthViewers() {
    std::lock_guard<std::mutex> guard(clientsLock_);
    DropList(authenticated_, "killing auth client");
    SCR_LOG(9, kModule, "DropAuthViewers() done");
}

void scrServer::DropUnauthViewers() {
    std::lock_guard<std::mutex> guard(clientsLock_);
    DropList(unauthenticated_, "killing unauth client");
    SCR_LOG(9, kModule, "DropUnauthViewers() done");
}

bool scrServer::AwaitAuthViewersGone(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(clientsLock_);
    // The wait gives up the lock while sleeping, so RemoveClient can get in. An already empty list
    // answers true at once, and false means that the limit passed first.
    return gone_.wait_for(lock, limit, [this] { return authenticated_.empty(); });
}

bool scrServer::AwaitUnauthViewersGone(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(clientsLock_);
    return gone_.wait_for(lock, limit, [this] { return unauthenticated_.empty(); });
}

bool scrServer::AwaitViewerThreadsEnded(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(clientsLock_);
    // Empty lists are not enough for the destructor, since a viewer can leave them while its
    // thread still runs. Only this count covers the threads.
    return gone_.wait_for(lock, limit, [this] { return liveThreads_ == 0; });
}

// A snapshot, so the caller can work through it without the lock. An id may be gone by the time it
// is used, which KillClient and the queries by id tolerate.
std::vector<uint16_t> scrServer::CopyAuthenticatedIds() {
    std::lock_guard<std::mutex> guard(clientsLock_);
    return {authenticated_.begin(), authenticated_.end()};
}

bool scrServer::HasViewer(uint16_t id) {
    std::lock_guard<std::mutex> guard(clientsLock_);
    // True for pending viewers too, as they occupy a table slot from AddClient on.
    return id < kTableSize && table_[id];
}

bool scrServer::KeyboardEnabled(uint16_t id) {
    std::lock_guard<std::mutex> guard(clientsLock_);
    return id < kTableSize && table_[id] && table_[id]->KeyboardEnabled();
}

bool scrServer::PointerEnabled(uint16_t id) {
    std::lock_guard<std::mutex> guard(clientsLock_);
    return id < kTableSize && table_[id] && table_[id]->PointerEnabled();
}

void scrServer::WakeDesktop() {
    std::lock_guard<std::mutex> guard(desktopLock_);
    if (desktop_) desktop_->Wake();
}

// Runs fn under clientsLock_, which keeps each client in the table during its call. The mutex is
// not recursive, so fn must not come back into a server method that takes this lock.
template <typename Fn>
void scrServer::ForEachAuthenticated(Fn fn) {
    std::lock_guard<std::mutex> guard(clientsLock_);
    for (uint16_t id : authenticated_)
        if (table_[id]) fn(*table_[id]);
}

void scrServer::PushUpdate() {
    ForEachAuthenticated([](scrClient& c) { c.PushUpdate(); });
}
void scrServer::AddChangedRect(const ScrRect& rect) {
    ForEachAuthenticated([&](scrClient& c) { c.AddChangedRect(rect); });
}
void scrServer::AddChangedRegion(const RectRegion& region) {
    ForEachAuthenticated([&](scrClient& c) { c.AddChangedRegion(region); });
}
void scrServer::AddCopiedRect(const ScrRect& rect, const ScrPoint& source) {
    ForEachAuthenticated([&](scrClient& c) { c.AddCopiedRect(rect, source); });
}
void scrServer::NoteCursorMove() {
    ForEachAuthenticated([](scrClient& c) { c.NoteCursorMove(); });
}
void scrServer::SendClipboardText(const std::string& latin1) {
    ForEachAuthenticated([&](scrClient& c) { c.SendClipboardText(latin1); });
}
void scrServer::NotePaletteChange() {
    ForEachAuthenticated([](scrClient& c) { c.NotePaletteChange(); });
}

void scrServer::SetLocalClipboard(const std::string& latin1) {
    std::lock_guard<std::mutex> guard(desktopLock_);
    if (desktop_) desktop_->PutClipboardText(latin1);
}

void scrServer::SetRemoteInputAllowed(bool allowed) {
    {
        std::lock_guard<std::mutex> guard(settingsLock_);
        remoteInputAllowed_ = allowed;
    }
    // Allowing input again does not switch it on for connected viewers; it only affects those
    // added later.
    if (allowed) return;
    std::lock_guard<std::mutex> guard(clientsLock_);
    // The flag is set before this walk. An AddClient that still read the old value holds
    // clientsLock_ until its client is in the table, so the walk reaches that one as well.
    for (scrClient* client : table_)
        if (client) {
            client->EnableKeyboard(false);
            client->EnablePointer(false);
        }
}

bool scrServer::RemoteInputAllowed() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return remoteInputAllowed_;
}

void scrServer::SetDesktopName(const char* name) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    desktopName_ = name ? name : "";
}

std::string scrServer::DesktopName() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return desktopName_;
}

void scrServer::SetDisplayName(const std::string& display) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    displayName_ = display;
}

std::string scrServer::DisplayName() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return displayName_;
}

void scrServer::SetDesktopFactory(DesktopFactory factory) {
    std::lock_guard<std::mutex> guard(desktopLock_);
    // A desktop that already exists stays in use; the new factory is called when Authenticated
    // next needs one.
    factory_ = std::move(factory);
}

bool scrServer::HasDesktop() {
    std::lock_guard<std::mutex> guard(desktopLock_);
    return desktop_ != nullptr;
}

void scrServer::SetPassword(const scrPasswd::Obscured& password) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    password_ = password;
}
scrPasswd::Obscured scrServer::Password() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return password_;
}
void scrServer::SetViewOnlyPassword(const scrPasswd::Obscured& password) {
    std::lock_guard<std::mutex> guard(settingsLock_);
    viewOnlyPassword_ = password;
}
scrPasswd::Obscured scrServer::ViewOnlyPassword() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    return viewOnlyPassword_;
}
