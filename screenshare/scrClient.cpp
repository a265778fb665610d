/*
 * Serves one viewer over the RFB protocol. A thread started by Init does the version and security
 * handshake, sends the screen's description, then reads viewer messages until one fails; at the
 * end the object deletes itself. Reported screen changes gather in changed_ and the viewer's
 * requests in incremental_ and full_, all under regionLock_. PushUpdate brings the two together:
 * it grabs, compares, encodes and queues what is both asked for and due. A buffer must be attached
 * before the description is sent, or the connection ends.
 */
#include "scrClient.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ServerLog.h"
#include "base/ByteOrder.h"
#include "scrPasswd.h"
#include "scrServer.h"

namespace {

constexpr const char* kModule = "scrClient";

// First byte of each viewer message, read by MessageLoop. Number 1 is not handled, so it ends the
// connection like any other unknown type.
enum : uint8_t {
    kSetPixelFormat = 0,
    kSetEncodings = 2,
    kUpdateRequest = 3,
    kKeyEvent = 4,
    kPointerEvent = 5,
    kCutText = 6
};
// Encoding numbers that OnSetEncodings treats specially. The negative ones are pseudo-encodings:
// they switch a feature on instead of naming a way to pack pixels.
enum : int32_t {
    kCopyRect = 1,
    kLastRect = -224,
    kPointerPos = -232,
    kXCursor = -240,
    kRichCursor = -239,
};

// Appends the 12 bytes that precede a rectangle: x, y, width and height in 16 bits each, then the
// encoding in 32, all big-endian. A negative encoding travels as two's complement, so -224 goes
// out as FF FF FF 20.
void AppendRectHeader(std::vector<uint8_t>& out, const ScrRect& r, int32_t encoding) {
    uint8_t header[12];
    PutU16BE(header, uint16_t(r.left));
    PutU16BE(header + 2, uint16_t(r.top));
    PutU16BE(header + 4, uint16_t(r.Width()));
    PutU16BE(header + 6, uint16_t(r.Height()));
    PutU32BE(header + 8, uint32_t(encoding));
    out.insert(out.end(), header, header + sizeof header);
}

std::string ComputerName() {
    char host[256] = {};
    // The last byte is withheld from gethostname and stays zero, so a cut-off name is still
    // terminated. A failure or an empty name gives the fixed fallback.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "ScrShare";
    std::string name(host);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

scrClient::scrClient(scrServer* server, uint16_t id) : server_(server), id_(id) {}

scrClient::~scrClient() {
    SCR_LOG(9, kModule, "~scrClient() executing...");
}

// Starts the detached thread that owns this object from then on. After true the object may vanish
// at any moment, as soon as the viewer leaves; after false no thread runs and nothing has been
// deleted.
bool scrClient::Init(std::unique_ptr<ScrSocket> socket, bool authenticated, bool shared) {
    socket_ = std::move(socket);
    preAuthenticated_ = authenticated;
    shared_ = shared;
    const std::string peer = socket_->PeerAddress();
    name_ = peer.empty() ? "<unknown>" : peer;
    try {
        std::thread([this] {
            // The server pointer is copied to a local because members cannot be read after `delete
            // this`. ThreadEnded comes last, so the server hears of the end when the object is
            // already gone.
            scrServer* server = server_;
            Run();
            delete this;
            server->ThreadEnded();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Deletes nothing: removal and deletion stay with the client's own thread, which leaves Run when
// its socket calls fail. No lock is taken here, so SendPendingUpdate can call this while
// regionLock_ is held.
void scrClient::Kill() {
    if (socket_) socket_->Shutdown();
}

// The buffer must not be null, since its size is read at once. That size becomes fullScreen_, to
// which later requests and changes are clipped.
void scrClient::AttachBuffer(std::unique_ptr<scrBuffer> buffer) {
    std::lock_guard<std::mutex> guard(regionLock_);
    buffer_ = std::move(buffer);
    fullScreen_ = buffer_->GetSize();
}

void scrClient::Run() {
    SCR_LOG(1, kModule, "client connected : %s (id %hu)", name_.c_str(), id_);
    // A viewer that says nothing does not hold its thread for ever.
    socket_->SetIoTimeout(server_->HandshakeTimeoutMs());
    if (ExchangeVersion() && RunSecurityHandshake()) {
        // The setting is in seconds and the socket wants milliseconds: 300 becomes 300000.
        socket_->SetIoTimeout(server_->IdleTimeout() * 1000);
        SCR_LOG(9, kModule, "authenticated connection");
        if (SendServerInit()) {
            {
                std::lock_guard<std::mutex> guard(regionLock_);
                // Set after the screen description has gone out, because PushUpdate and
                // SendClipboardText would otherwise put their bytes in front of it. The whole
                // screen counts as changed so that even an incremental first request has something
                // to examine.
                updatesEnabled_ = true;
                changed_.AddRect(fullScreen_);
            }
            MessageLoop();
        }
    }
    keymap_.ReleaseHeld();
    SCR_LOG(1, kModule, "client disconnected : %s (id %hu)", name_.c_str(), id_);
    server_->RemoveClient(id_, this);
}

bool scrClient::ExchangeVersion() {
    const char version[] = "RFB 003.003\n";
    if (!socket_->SendFully(version, 12)) return false;
    char reply[13] = {};
    if (!socket_->ReadFully(reply, 12)) return false;
    int major = 0, minor = 0;
    // Any minor number passes as long as the major is 3, so "RFB 003.008" is accepted, but the
    // handshake that follows keeps to the 3.3 form. The thirteenth byte of `reply` stays zero to
    // end the string for sscanf.
    if (std::sscanf(reply, "RFB %03d.%03d\n", &major, &minor) != 2 || major != 3) {
        SCR_LOG(0, kModule, "protocol versions do not match");
        return false;
    }
    SCR_LOG(9, kModule, "negotiated protocol version");
    return true;
}

bool scrClient::SendReason(const char* text) {
    std::vector<uint8_t> out(8 + std::strlen(text));
    PutU32BE(out.data(), 0);
    PutU32BE(out.data() + 4, uint32_t(std::strlen(text)));
    std::memcpy(out.data() + 8, text, std::strlen(text));
    return socket_->SendFully(out.data(), out.size());
}

// In protocol 3.3 the server picks the scheme: word 1 means no authentication, word 2 is followed
// by a challenge that the viewer answers using its password. The viewer's shared flag comes next
// in either case, and the server is told of the authenticated viewer last.
bool scrClient::RunSecurityHandshake() {
    ClearPassword full, viewOnly;
    scrPasswd::ToText(server_->Password(), full);
    scrPasswd::ToText(server_->ViewOnlyPassword(), viewOnly);
    uint8_t word[4];
    if (preAuthenticated_ || full.c_str()[0] == 0) {
        PutU32BE(word, 1);
        if (!socket_->SendFully(word, 4)) return false;
    } else {
        uint8_t challenge[scrPasswd::kChallengeSize], response[scrPasswd::kChallengeSize];
        if (!scrPasswd::MakeChallenge(challenge)) return false;
        PutU32BE(word, 2);
        if (!socket_->SendFully(word, 4) || !socket_->SendFully(challenge, sizeof challenge) ||
            !socket_->ReadFully(response, sizeof response))
            return false;
        bool ok = scrPasswd::CheckResponse(challenge, response, full.c_str());
        // An empty view-only password grants nothing (else any viewer could answer with the empty key).
        if (!ok && viewOnly.c_str()[0] != 0 &&
            scrPasswd::CheckResponse(challenge, response, viewOnly.c_str())) {
            ok = true;
            // The view-only password lets the viewer watch. Its key and pointer messages are still
            // read, to keep the stream in step, but have no effect, and its clipboard text is
            // dropped too.
            keyboard_ = false;
            pointer_ = false;
        }
        PutU32BE(word, ok ? 0 : 1);
        if (!ok) {
            SCR_LOG(1, kModule, "authentication failed");
            // The send result does not matter here, as the connection ends either way.
            socket_->SendFully(word, 4);
            return false;
        }
        if (!socket_->SendFully(word, 4)) return false;
    }
    uint8_t sharedFlag = 0;
    if (!socket_->ReadFully(&sharedFlag, 1)) return false;
    // A zero flag asks for the screen alone, unless Init marked the client as shared. Priority 0
    // drops the viewers already there, 2 or more turns this one away if there are any, and 1 lets
    // them all stay.
    if (sharedFlag == 0 && !shared_) {
        int priority = server_->ConnectPriority();
        if (priority == 0) {
            SCR_LOG(1, kModule, "non-shared connection - disconnecting old clients");
            server_->DropAuthViewers();
        } else if (priority >= 2 && server_->AuthenticatedCount() > 0) {
            SCR_LOG(1, kModule, "connections already exist - client rejected");
            return false;
        }
    }
    return server_->Authenticated(id_);
}

bool scrClient::SendServerInit() {
    ScreenInfo info;
    {
        // The lock covers just the reading of the buffer. The blocking send happens outside it, so
        // a slow viewer does not hold up threads that report changes.
        std::lock_guard<std::mutex> guard(regionLock_);
        if (!buffer_) return false;
        ScrRect size = buffer_->GetSize();
        info.width = uint16_t(size.right);
        info.height = uint16_t(size.bottom);
        info.format = buffer_->LocalFormat();
    }
    const std::string name = ComputerName();
    info.nameLength = uint32_t(name.size());
    std::vector<uint8_t> out(ScreenInfo::kWireSize + name.size());
    info.ToWire(out.data());
    std::memcpy(out.data() + ScreenInfo::kWireSize, name.data(), name.size());
    if (!socket_->SendFully(out.data(), out.size())) return false;
    SCR_LOG(9, kModule, "sent pixel format to client");
    return true;
}

// Each handler must read its whole message, even one it ignores, because the next byte is taken as
// a message type. The length of an unknown message cannot be known, so the loop ends there.
void scrClient::MessageLoop() {
    for (;;) {
        uint8_t type;
        if (!socket_->ReadFully(&type, 1)) return;
        bool ok = false;
        switch (type) {
            case kSetPixelFormat:
                ok = OnSetPixelFormat();
                break;
            case kSetEncodings:
                ok = OnSetEncodings();
                break;
            case kUpdateRequest:
                ok = OnUpdateRequest();
                break;
            case kKeyEvent:
                ok = OnKeyEvent();
                break;
            case kPointerEvent:
                ok = OnPointerEvent();
                break;
            case kCutText:
                ok = OnClientCutText();
                break;
            default:
                SCR_LOG(1, kModule, "unknown message type %d", type);
                break;
        }
        if (!ok) return;
    }
}

bool scrClient::OnSetPixelFormat() {
    uint8_t body[3 + PixelFormat::kWireSize];
    if (!socket_->ReadFully(body, sizeof body)) return false;
    // The format follows three padding bytes.
    PixelFormat format = PixelFormat::FromWire(body + 3);
    std::lock_guard<std::mutex> guard(regionLock_);
    if (!buffer_ || !buffer_->SetClientFormat(format)) {
        SCR_LOG(0, kModule, "remote pixel format invalid");
        return false;
    }
    // Makes PushUpdate queue a colour map, if the new format needs one, ahead of the next update.
    paletteChanged_ = true;
    return true;
}

bool scrClient::OnSetEncodings() {
    uint8_t head[3];
    if (!socket_->ReadFully(head, sizeof head)) return false;
    const size_t count = GetU16BE(head + 1);
    // The whole list first, then applied in one go.
    std::vector<uint8_t> list(count * 4);
    if (count && !socket_->ReadFully(list.data(), list.size())) return false;
    std::lock_guard<std::mutex> guard(regionLock_);
    if (!buffer_) return false;
    // A new list replaces the old one, so every option first returns to its default; a feature the
    // viewer no longer names is thereby switched off.
    copyAllowed_ = false;
    cursorShapePending_ = false;
    cursorShapeSent_ = false;
    pointerPosEnabled_ = false;
    pointerPosPending_ = false;
    mouseMoved_ = true;  // drawn into the pixels again unless the new list asks for shapes
    buffer_->AllowXCursor(false);
    buffer_->AllowRichCursor(false);
    buffer_->AllowLastRect(false);
    buffer_->UseCompressionLevel(6);
    buffer_->UseQualityLevel(-1);
    bool chosen = false, pointerPos = false;
    for (size_t i = 0; i < count; ++i) {
        const int32_t encoding = int32_t(GetU32BE(list.data() + 4 * i));
        if (encoding == kCopyRect) {
            copyAllowed_ = true;
        } else if (encoding >= -256 && encoding <= -247) {
            // Ten numbers stand for levels 0 to 9: -256 gives 0, -250 gives 6, -247 gives 9. The
            // quality range below works alike, with -32 as 0 and -23 as 9.
            buffer_->UseCompressionLevel(encoding + 256);
            SCR_LOG(9, kModule, "compression level requested: %d", encoding + 256);
        } else if (encoding >= -32 && encoding <= -23) {
            buffer_->UseQualityLevel(encoding + 32);
            SCR_LOG(9, kModule, "image quality level requested: %d", encoding + 32);
        } else if (encoding == kLastRect) {
            buffer_->AllowLastRect(true);
            SCR_LOG(9, kModule, "LastRect protocol extension enabled");
        } else if (encoding == kXCursor) {
            buffer_->AllowXCursor(true);
            SCR_LOG(9, kModule, "X-style cursor shape updates enabled");
        } else if (encoding == kRichCursor) {
            buffer_->AllowRichCursor(true);
            SCR_LOG(9, kModule, "Full-color cursor shape updates enabled");
        } else if (encoding == kPointerPos) {
            pointerPos = true;
        } else if (!chosen && encoding >= 0) {
            // The list is in the viewer's order of preference, so the first encoding that can be
            // selected wins. A failed one leaves `chosen` false and the next is tried.
            chosen = buffer_->SelectEncoding(encoding);
        }
    }
    // PointerPos only makes sense to a viewer that draws the cursor itself.
    if (pointerPos && buffer_->ViewerDrawsCursor()) {
        pointerPosEnabled_ = true;
        pointerPosPending_ = true;
        SCR_LOG(9, kModule, "PointerPos protocol extension enabled");
    }
    if (!chosen) {
        SCR_LOG(9, kModule, "defaulting to raw encoder");
        if (!buffer_->SelectEncoding(0)) {
            SCR_LOG(0, kModule, "failed to select raw encoder!");
            return false;
        }
    }
    return true;
}

// The body is an incremental flag, then x, y, width and height. Areas add up over several requests
// until an update is sent. On a screen 1920 wide, x 1900 with width 100 is cut to 1900–1920; a
// request wholly outside adds no area but still counts as a request.
bool scrClient::OnUpdateRequest() {
    uint8_t body[9];
    if (!socket_->ReadFully(body, sizeof body)) return false;
    const int x = GetU16BE(body + 1), y = GetU16BE(body + 3), w = GetU16BE(body + 5), h = GetU16BE(body + 7);
    {
        std::lock_guard<std::mutex> guard(regionLock_);
        updateRequested_ = true;
        ScrRect r = ScrRect{x, y, x + w, y + h}.ClippedTo(fullScreen_);
        if (!r.IsEmpty()) {
            if (body[0]) {
                incremental_.AddRect(r);
            } else {
                full_.AddRect(r);
                copyPending_ = false;
            }
        }
    }
    // Called with the lock released, since PushUpdate takes the same lock.
    server_->WakeDesktop();
    return true;
}

bool scrClient::OnKeyEvent() {
    uint8_t body[7];
    if (!socket_->ReadFully(body, sizeof body)) return false;
    if (!keyboard_) return true;
    // The keymap is opened on the first event that needs it. If that fails the event is dropped,
    // but the viewer stays connected and can still watch.
    if (!keymap_.IsOpen() && !keymap_.Open(server_->DisplayName())) return true;
    keymap_.InjectKey(GetU32BE(body + 3), body[0] != 0);
    return true;
}

bool scrClient::OnPointerEvent() {
    uint8_t body[5];
    if (!socket_->ReadFully(body, sizeof body)) return false;
    if (!pointer_) return true;
    {
        std::lock_guard<std::mutex> guard(regionLock_);
        // Remembered so that SendPendingUpdate can tell a move made by this viewer from one made
        // elsewhere, and report just the latter.
        lastPointer_ = ScrPoint{GetU16BE(body + 1), GetU16BE(body + 3)};
    }
    if (!keymap_.IsOpen() && !keymap_.Open(server_->DisplayName())) return true;
    keymap_.InjectPointer(body[0], GetU16BE(body + 1), GetU16BE(body + 3));
    // NoteCursorMove takes regionLock_ itself. The mutex is not recursive, so the block above must
    // have released it by now.
    NoteCursorMove();
    server_->WakeDesktop();
    return true;
}

bool scrClient::OnClientCutText() {
    uint8_t body[7];
    if (!socket_->ReadFully(body, sizeof body)) return false;
    uint32_t length = GetU32BE(body + 3);
    std::string text(std::min(length, kMaxCutText), '\0');
    if (!text.empty() && !socket_->ReadFully(text.data(), text.size())) return false;
    // Whatever lies beyond the limit is read and dropped.
    uint32_t rest = length - uint32_t(text.size());
    uint8_t sink[4096];
    // Left unread, these bytes would be taken for message types. A rest of 10000 is read as 4096,
    // 4096 and 1808.
    while (rest > 0) {
        uint32_t n = std::min<uint32_t>(rest, sizeof sink);
        if (!socket_->ReadFully(sink, n)) return false;
        rest -= n;
    }
    if (keyboard_) server_->SetLocalClipboard(text);
    return true;
}

// Answers an open request with at most one update. Without a request nothing is sent, and changes
// go on gathering in the meantime.
void scrClient::PushUpdate() {
    std::lock_guard<std::mutex> guard(regionLock_);
    if (!updatesEnabled_ || !updateRequested_ || !buffer_) return;
    if (server_->PollFullScreen()) {
        // Marks one quarter of the screen per call, in turn: top left, top right, bottom left,
        // bottom right. At 1920×1080, quarter 3 covers 960–1920 by 540–1080.
        const int halfW = fullScreen_.right / 2, halfH = fullScreen_.bottom / 2;
        const int left = (quarter_ % 2) * halfW, top = (quarter_ / 2) * halfH;
        changed_.AddRect(ScrRect{left, top, left + halfW, top + halfH});
        quarter_ = (quarter_ + 1) % 4;
    }
    // The check remembers the cursor it saw and would answer false next time, so a true result is
    // kept in the flag until the shape is sent.
    if (buffer_->CursorShapeChanged()) cursorShapePending_ = true;
    if (changed_.IsEmpty() && full_.IsEmpty() && !copyPending_ && !mouseMoved_ && !cursorShapePending_ &&
        !pointerPosPending_)
        return;
    if (paletteChanged_) {
        paletteChanged_ = false;
        if (!QueueColourMap()) return;
    }
    // False means there was nothing to send, so the request stays open for the next call. True
    // also covers a connection that was just shut down.
    updateRequested_ = !SendPendingUpdate();
}

// Queues message type 1: first colour 0, count 256, then red, green and blue in 16 bits each. The
// palette holds them in the order blue, green, red with a spare byte, and each 8-bit value becomes
// the high byte: 0x80 turns into 0x8000.
bool scrClient::QueueColourMap() {
    uint8_t entries[256 * 4];
    if (!buffer_->GetRemotePalette(entries, 256)) return true;  // true-colour viewer: nothing to send
    std::vector<uint8_t> out(6 + 256 * 6);
    out[0] = 1;
    PutU16BE(out.data() + 2, 0);
    PutU16BE(out.data() + 4, 256);
    for (int i = 0; i < 256; ++i) {
        PutU16BE(out.data() + 6 + 6 * i, uint16_t(entries[4 * i + 2] << 8));
        PutU16BE(out.data() + 8 + 6 * i, uint16_t(entries[4 * i + 1] << 8));
        PutU16BE(out.data() + 10 + 6 * i, uint16_t(entries[4 * i] << 8));
    }
    return socket_->QueueBytes(out.data(), out.size());
}

// Brings the main image up to date with few screen grabs. Rectangles sorted by top are merged into
// one bounding band while they overlap vertically. With rows 0–10, 5–20 and 20–30, the first two
// form band 0–20 and the third starts a new one. A band may cover pixels outside the region; this
// does no harm to the back image, which is not touched here.
void scrClient::CollectChanges(const RectRegion& region) {
    std::vector<ScrRect> rects;
    if (!region.Rectangles(rects)) return;
    std::stable_sort(rects.begin(), rects.end(), RectTopBefore);
    ScrRect band;
    for (const ScrRect& r : rects) {
        if (!band.IsEmpty() && r.top >= band.bottom) {
            buffer_->RefreshRect(band);
            band = {};
        }
        band = band.IsEmpty() ? r
                              : ScrRect{std::min(band.left, r.left), std::min(band.top, r.top),
                                        std::max(band.right, r.right), std::max(band.bottom, r.bottom)};
    }
    if (!band.IsEmpty()) buffer_->RefreshRect(band);
}

bool scrClient::QueueUpdateBytes(const uint8_t* data, size_t length) {
    if (socket_->QueueBytes(data, length)) return true;
    SCR_LOG(0, kModule, "failed to send RFB message to client");
    Kill();
    return false;
}

// Needs regionLock_ held and a buffer attached. It first settles which pixels go, bringing the
// back image up to date there, then counts rectangles against the limit, then queues the header
// and the pieces. False means nothing was queued; after a failure it shuts the connection down and
// answers true.
bool scrClient::SendPendingUpdate() {
    if (pointerPosPending_) {
        // A viewer that moved the pointer there itself needs no report of it.
        const ScrPoint at = buffer_->PointerPosition();
        if (at.x == lastPointer_.x && at.y == lastPointer_.y)
            pointerPosPending_ = false;
        else
            lastPointer_ = at;
    }
    // Tested again because the pointer report, perhaps the sole reason for this update, may just
    // have been cancelled.
    if (changed_.IsEmpty() && full_.IsEmpty() && !copyPending_ && !mouseMoved_ && !cursorShapePending_ &&
        !pointerPosPending_)
        return false;
    // A copy that touches an area asked for in full is given up, and its target is marked as
    // changed. `destination` serves for this test alone.
    if (!full_.IsEmpty() && copyPending_) {
        RectRegion destination;
        destination.AddRect(copyRect_);
        destination.Intersect(full_);
        if (!destination.IsEmpty()) {
            changed_.AddRect(copyRect_);
            copyPending_ = false;
        }
    }
    RectRegion send;
    if (copyPending_) {
        // The copy goes alone; what changed besides waits for the next request.
        buffer_->MoveRectInBackBuffer(copyRect_, copySource_);
    } else {
        // Incremental areas matter where a change was reported, full ones regardless. Taking full_
        // out first keeps an area from being handled twice. The grab must come before the
        // comparison, which reads the main image.
        RectRegion wanted = incremental_;
        wanted.Subtract(full_);
        wanted.Intersect(changed_);
        RectRegion grab = full_;
        grab.Combine(wanted);
        CollectChanges(grab);
        std::vector<ScrRect> rects;
        full_.Rectangles(rects);
        for (const ScrRect& r : rects) {
            // Full areas are copied to the back image and sent without comparison; for the rest,
            // FindChanges adds the blocks that really differ. Both update the back image, which
            // the encoders read.
            buffer_->SyncBackBuffer(r);
            send.AddRect(r);
        }
        rects.clear();
        wanted.Rectangles(rects);
        for (ScrRect& r : rects) buffer_->FindChanges(send, r);
        // Changes outside the requested areas stay for later: with columns 0–100 changed and 0–60
        // requested, 60–100 remains.
        changed_.Subtract(incremental_);
        changed_.Subtract(full_);
        // If the comparison found no difference, the requested areas are kept, as the request
        // itself stays open.
        if (!send.IsEmpty()) {
            incremental_.Clear();
            full_.Clear();
        }
        if (cursorShapePending_ || cursorShapeSent_) {
            // The viewer draws the cursor itself: a cursor painted earlier is taken out of its pixels.
            if (!oldCursor_.IsEmpty()) {
                ScrRect previous = oldCursor_;
                buffer_->RefreshRect(previous);
                buffer_->FindChanges(send, previous);
                oldCursor_ = {};
            }
            mouseMoved_ = false;
        } else {
            // The cursor is part of the picture: where it was and where it is now are refreshed.
            RectRegion oldArea;
            oldArea.AddRect(oldCursor_);
            oldArea.Intersect(send);
            // The fresh grab has wiped the painted cursor from the pixels about to be sent, so it
            // must be drawn again even if it did not move.
            if (!oldArea.IsEmpty()) mouseMoved_ = true;
            if (mouseMoved_) {
                // The old area is saved before oldCursor_ is overwritten. Restoring comes before
                // drawing, or an overlapping new cursor would be partly erased, and the comparison
                // follows both.
                const ScrRect previous = oldCursor_;
                if (!previous.IsEmpty()) buffer_->RefreshRect(previous);  // the screen without the old cursor
                oldCursor_ = buffer_->RefreshCursorArea().ClippedTo(fullScreen_);
                for (ScrRect area : {previous, oldCursor_})
                    if (!area.IsEmpty()) buffer_->FindChanges(send, area);
                mouseMoved_ = false;
            }
        }
    }

    std::vector<ScrRect> rects;
    send.Rectangles(rects);
    const bool lastRect = buffer_->LastRectAllowed();
    const int limit = server_->UpdateRectLimit();
    const int fixed = (copyPending_ ? 1 : 0) + (cursorShapePending_ ? 1 : 0) + (pointerPosPending_ ? 1 : 0);
    size_t sendable = rects.size();
    int count = fixed;
    bool unknown = false;
    // Counts the rectangles each area will become. With limit 100, one fixed piece and areas of 60
    // and 50, the count reaches 61 and the second area would make it 111: without LastRect it
    // waits, with LastRect everything goes under an open count. A count of zero or less cannot be
    // announced, so it also opens the count, or is taken as 1.
    for (size_t i = 0; i < rects.size(); ++i) {
        int n = buffer_->RectangleCount(rects[i]);
        if (n <= 0 || count + n > limit) {
            if (lastRect) {
                unknown = true;
                break;
            }
            if (n <= 0) n = 1;
            if (count + n > limit) {
                sendable = i;
                break;
            }
        }
        count += n;
    }
    // Without LastRect the rest waits, still to be sent in full, for the next request.
    for (size_t i = sendable; i < rects.size(); ++i) {
        // They go into full_ because the back image is already up to date there; a later
        // comparison would find no difference and the viewer would never get them.
        changed_.AddRect(rects[i]);
        full_.AddRect(rects[i]);
    }
    rects.resize(sendable);
    // 0xFFFF announces an open number of rectangles; the LastRect marker queued at the end closes
    // the update.
    if (unknown) count = 0xFFFF;
    if (count == 0) return false;

    // Encoders that make several pieces queue them as they go, so everything is queued in order.
    uint8_t head[4] = {0, 0, 0, 0};
    PutU16BE(head + 2, uint16_t(count));
    if (!QueueUpdateBytes(head, sizeof head)) return true;
    if (cursorShapePending_) {
        cursorShapePending_ = false;
        cursorShapeSent_ = buffer_->WriteCursorShape(socket_.get());
        if (!cursorShapeSent_) {
            mouseMoved_ = true;  // the viewer has no shape to draw: the cursor goes into the pixels
            // The header has already counted one rectangle for the shape, so an empty one must
            // take its place.
            if (!buffer_->WriteEmptyCursorShape(socket_.get())) {
                SCR_LOG(0, kModule, "failed to send cursor shape - closing connection");
                Kill();
                return true;
            }
        }
    }
    if (pointerPosPending_) {
        pointerPosPending_ = false;
        std::vector<uint8_t> pos;
        // The position travels in x and y of a rectangle with zero width and height, and no data
        // follows.
        AppendRectHeader(pos, ScrRect{lastPointer_.x, lastPointer_.y, lastPointer_.x, lastPointer_.y},
                         kPointerPos);
        if (!QueueUpdateBytes(pos.data(), pos.size())) return true;
    }
    if (copyPending_) {
        copyPending_ = false;
        std::vector<uint8_t> copy;
        AppendRectHeader(copy, copyRect_, kCopyRect);
        uint8_t source[4];
        // The body of a copy is just the source corner; the viewer moves its own pixels.
        PutU16BE(source, uint16_t(copySource_.x));
        PutU16BE(source + 2, uint16_t(copySource_.y));
        copy.insert(copy.end(), source, source + 4);
        if (!QueueUpdateBytes(copy.data(), copy.size())) return true;
    }
    for (const ScrRect& r : rects) {
        size_t n = 0;
        if (!buffer_->EncodeForViewer(r, socket_.get(), n)) {
            // A half-written update would leave the viewer out of step: the connection ends.
            SCR_LOG(0, kModule, "failed to encode rectangle - closing connection");
            Kill();
            return true;
        }
        if (!QueueUpdateBytes(buffer_->ClientBufferData(), n)) return true;
    }
    if (unknown) {
        std::vector<uint8_t> last;
        AppendRectHeader(last, ScrRect{}, kLastRect);
        QueueUpdateBytes(last.data(), last.size());
    }
    return true;
}

void scrClient::AddChangedRect(const ScrRect& rect) {
    std::lock_guard<std::mutex> guard(regionLock_);
    changed_.AddRect(rect.ClippedTo(fullScreen_));
}

void scrClient::AddChangedRegion(const RectRegion& region) {
    if (region.IsEmpty()) return;
    std::lock_guard<std::mutex> guard(regionLock_);
    RectRegion clipped = region;
    RectRegion screen;
    screen.AddRect(fullScreen_);
    clipped.Intersect(screen);
    changed_.Combine(clipped);
}

void scrClient::AddCopiedRect(const ScrRect& rect, const ScrPoint& source) {
    std::lock_guard<std::mutex> guard(regionLock_);
    if (!copyAllowed_) {
        changed_.AddRect(rect.ClippedTo(fullScreen_));
        return;
    }
    ScrRect dest = rect.ClippedTo(fullScreen_);
    if (dest.IsEmpty()) return;
    // Clipping the target moves the source by the same amount: a target starting at -10 with
    // source x 50 becomes target 0 and source 60.
    ScrPoint src{source.x + (dest.left - rect.left), source.y + (dest.top - rect.top)};
    // The viewer has not yet carried out the pending copy, so the pixels still lie at its source:
    // a move from 10 to 20 and then to 30 becomes one copy from 10 to 30.
    if (copyPending_ && src.x == copyRect_.left && src.y == copyRect_.top) src = copySource_;  // copies chain
    ScrRect from{src.x, src.y, src.x + dest.Width(), src.y + dest.Height()};
    ScrRect clippedFrom = from.ClippedTo(fullScreen_);
    if (clippedFrom.IsEmpty()) return;
    // The target loses the same strips as the source did at the screen's edge, so both keep equal
    // size. If 50 columns of the source lie beyond the right edge, the target ends 50 columns
    // earlier.
    dest.left += clippedFrom.left - from.left;
    dest.top += clippedFrom.top - from.top;
    dest.right -= from.right - clippedFrom.right;
    dest.bottom -= from.bottom - clippedFrom.bottom;
    const long area = long(dest.Width()) * dest.Height();
    const long pendingArea = long(copyRect_.Width()) * copyRect_.Height();
    if (!copyPending_ || area >= pendingArea) {
        copyRect_ = dest;
        copySource_ = ScrPoint{clippedFrom.left, clippedFrom.top};
        copyPending_ = true;
    }
}

void scrClient::NoteCursorMove() {
    std::lock_guard<std::mutex> guard(regionLock_);
    // For a cursor painted into the pixels, the first move marks its old area; further moves
    // before the next update add nothing. Otherwise a viewer that enabled PointerPos gets a
    // position report.
    if (!mouseMoved_ && !cursorShapeSent_) {
        changed_.AddRect(oldCursor_.ClippedTo(fullScreen_));
        mouseMoved_ = true;
    } else if (pointerPosEnabled_) {
        pointerPosPending_ = true;
    }
}

// Message type 3: three padding bytes, a 32-bit length, then the text. It needs no request from
// the viewer. Holding regionLock_ keeps it from landing in the middle of an update, and before
// updatesEnabled_ is set the text is dropped, as it would break into the handshake.
void scrClient::SendClipboardText(const std::string& latin1) {
    std::lock_guard<std::mutex> guard(regionLock_);
    if (!updatesEnabled_) return;
    std::vector<uint8_t> out(8 + latin1.size(), 0);
    out[0] = 3;
    PutU32BE(out.data() + 4, uint32_t(latin1.size()));
    std::memcpy(out.data() + 8, latin1.data(), latin1.size());
    if (!socket_->QueueBytes(out.data(), out.size())) {
        SCR_LOG(0, kModule, "failed to send RFB message to client");
        Kill();
    }
}

// Just sets the flag; PushUpdate queues the colour map once there is an update to send with it.
void scrClient::NotePaletteChange() {
    std::lock_guard<std::mutex> guard(regionLock_);
    paletteChanged_ = true;
}
