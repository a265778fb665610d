#pragma once
// One viewer connection speaking RFB 3.3 as the server: its own thread runs the handshake and reads the
// viewer's messages (injecting input, noting requests); the desktop thread asks it through PushUpdate to
// queue what changed in the areas the viewer asked for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RectRegion.h"
#include "ScrRect.h"
#include "ScrSocket.h"
#include "scrBuffer.h"
#include "scrKeymap.h"

class scrServer;

class scrClient {
public:
    static constexpr uint32_t kMaxCutText = 1u << 20;

    scrClient(scrServer* server, uint16_t id);
    ~scrClient();
    scrClient(const scrClient&) = delete;
    scrClient& operator=(const scrClient&) = delete;

    // Takes the socket and starts the viewer's thread; false when the thread cannot start.
    bool Init(std::unique_ptr<ScrSocket> socket, bool authenticated, bool shared);
    // Ends the connection: shuts the socket so that the viewer's thread leaves its read.
    void Kill();
    void AttachBuffer(std::unique_ptr<scrBuffer> buffer);

    // Desktop thread, through the server's fan-out.
    void PushUpdate();
    void NoteCursorMove();
    void AddChangedRect(const ScrRect& rect);
    void AddChangedRegion(const RectRegion& region);
    void AddCopiedRect(const ScrRect& rect, const ScrPoint& source);
    void SendClipboardText(const std::string& latin1);
    void NotePaletteChange();

    void EnableKeyboard(bool on) { keyboard_ = on; }
    void EnablePointer(bool on) { pointer_ = on; }
    bool KeyboardEnabled() const { return keyboard_; }
    bool PointerEnabled() const { return pointer_; }
    const std::string& Name() const { return name_; }
    uint16_t Id() const { return id_; }

private:
    void Run();
    bool ExchangeVersion();
    bool RunSecurityHandshake();
    bool SendServerInit();
    void MessageLoop();
    bool OnSetPixelFormat();
    bool OnSetEncodings();
    bool OnUpdateRequest();
    bool OnKeyEvent();
    bool OnPointerEvent();
    bool OnClientCutText();
    bool SendReason(const char* text);

    // Under the region lock.
    bool SendPendingUpdate();
    void CollectChanges(const RectRegion& region);
    bool QueueColourMap();
    // Queues bytes of an update; a failure ends the connection.
    bool QueueUpdateBytes(const uint8_t* data, size_t length);

    scrServer* server_;
    const uint16_t id_;
    std::unique_ptr<ScrSocket> socket_;
    std::string name_;
    bool preAuthenticated_ = false;
    bool shared_ = false;
    std::atomic<bool> keyboard_{false};
    std::atomic<bool> pointer_{false};
    scrKeymap keymap_;  // the viewer thread's own

    std::mutex regionLock_;
    std::unique_ptr<scrBuffer> buffer_;
    bool updatesEnabled_ = false;
    bool copyAllowed_ = false;
    ScrRect oldCursor_;
    bool mouseMoved_ = true;           // a new viewer gets the cursor drawn with its first picture
    bool cursorShapePending_ = false;  // the viewer draws the cursor and its shape is due
    bool cursorShapeSent_ = false;     // the last shape reached the viewer: the pixels carry no cursor
    bool pointerPosEnabled_ = false;   // the viewer takes cursor shapes and PointerPos
    bool pointerPosPending_ = false;   // a PointerPos pseudo-rectangle is due
    ScrPoint lastPointer_;             // the position the viewer last knew: its own event or our report
    RectRegion changed_, incremental_, full_;
    bool copyPending_ = false;
    ScrRect copyRect_;
    ScrPoint copySource_;
    bool updateRequested_ = false;
    ScrRect fullScreen_;
    bool paletteChanged_ = false;
    int quarter_ = 0;
};
