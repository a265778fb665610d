/*
 * Runs a small RFB server for one viewer on its own thread: Start opens the port and launches
 * Serve, which accepts the connection, performs the handshake and then handles client messages
 * until a read fails. Format and encoding messages only store settings; a full update request
 * makes SendUpdate apply them to the chosen encoder and send the frame. The test's thread replaces
 * the frame and cursor through setters, and lock_ guards what both threads touch, while the
 * negotiated settings belong to the serving thread.
 */
#include "ViewerFeeder.h"

#include <cstring>

#include "CoRREEncoder.h"
#include "HextileEncoder.h"
#include "RREEncoder.h"
#include "base/ByteOrder.h"
#include "scrEncodeTight.h"
#include "scrEncodeZlib.h"
#include "scrEncodeZlibHex.h"

namespace {

// Used in both directions: a viewer lists it to accept updates whose rectangle count is not known
// in advance, and SendUpdate writes it as the encoding of the rectangle that closes such an
// update.
constexpr int32_t kLastRect = -224;

}  // namespace

// A cursor source that answers the image it was given.
class ViewerFeeder::FixedCursor : public plat::screen::CursorImageSource {
public:
    // Keeps its own copy, so the caller's image may go away after SetCursor returns.
    explicit FixedCursor(const plat::screen::CursorImage& image) : image_(image) {}
    bool Current(plat::screen::CursorImage& image) override {
        image = image_;
        return true;
    }

private:
    plat::screen::CursorImage image_;
};

// The viewer's format starts as the screen's own, which RFB prescribes until the viewer sends
// SetPixelFormat.
ViewerFeeder::ViewerFeeder(int width, int height, const PixelFormat& local, std::vector<uint8_t> frame)
    : width_(width), height_(height), local_(local), viewer_(local), frame_(std::move(frame)) {}

// Shuts the sockets down before joining, as the serving thread may be blocked on one of them. The
// lock covers only the look at client_ and is released before the join, because the thread may
// need it to finish.
ViewerFeeder::~ViewerFeeder() {
    listener_.Shutdown();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (client_) client_->Shutdown();
    }
    if (thread_.joinable()) thread_.join();
}

bool ViewerFeeder::Start() {
    // Port 0 lets the system pick a free port. The number is read before the thread starts, so
    // Port() is valid as soon as Start returns true and stays 0 after a failure.
    if (!listener_.CreateSocket() || !listener_.Bind(0, true, false) || !listener_.Listen()) return false;
    port_ = listener_.LocalPort();
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// Waits while an update is being encoded. The size is not compared with the screen, so the caller
// must supply width times height pixels in the local format.
void ViewerFeeder::SetFrame(std::vector<uint8_t> frame) {
    std::lock_guard<std::mutex> guard(lock_);
    frame_ = std::move(frame);
}

void ViewerFeeder::SetCursor(const plat::screen::CursorImage& cursor) {
    std::lock_guard<std::mutex> guard(lock_);
    cursor_ = std::make_unique<FixedCursor>(cursor);
    cursorChanged_ = true;
}

std::vector<int> ViewerFeeder::EncodingsUsed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return encodingsUsed_;
}

std::string ViewerFeeder::Error() const {
    std::lock_guard<std::mutex> guard(lock_);
    return error_;
}

void ViewerFeeder::Fail(const std::string& error) {
    std::lock_guard<std::mutex> guard(lock_);
    // Keeps the first error, since later ones tend to be consequences of it.
    if (error_.empty()) error_ = error;
}

// Encoders are created on first use and then kept by encoding number. A viewer holds its
// decompression state for the whole connection, so going from Tight to Hextile and back must find
// the same Tight encoder; a new one would start streams the viewer believes are already running.
// Numbers without a case, such as 0, get the base scrEncoder.
scrEncoder& ViewerFeeder::EncoderFor(int encoding) {
    std::unique_ptr<scrEncoder>& slot = encoders_[encoding];
    if (!slot) {
        switch (encoding) {
            case 2:
                slot = std::make_unique<RREEncoder>();
                break;
            case 4:
                slot = std::make_unique<CoRREEncoder>(1);
                break;
            case 5:
                slot = std::make_unique<HextileEncoder>();
                break;
            case 6:
                slot = std::make_unique<scrEncodeZlib>();
                break;
            case 7:
                slot = std::make_unique<scrEncodeTight>();
                break;
            case 8:
                slot = std::make_unique<scrEncodeZlibHex>();
                break;
            default:
                slot = std::make_unique<scrEncoder>();
                break;
        }
    }
    return *slot;
}

// Follows the RFB 3.3 order: versions both ways, a security type the server alone decides, the
// viewer's shared flag, then the screen description. The viewer's version and flag are read to
// move the stream on and do not influence anything here.
bool ViewerFeeder::Handshake(ScrSocket& socket) {
    char version[12];
    if (!socket.SendFully("RFB 003.003\n", 12) || !socket.ReadFully(version, 12)) return false;
    uint8_t security[4];
    PutU32BE(security, 1);  // no authentication
    uint8_t shared;
    if (!socket.SendFully(security, 4) || !socket.ReadFully(&shared, 1)) return false;
    static const char kName[] = "feeder";
    // The name goes out without its terminating zero: sizeof kName is 7, so 6 bytes follow the
    // fixed part and the length field also says 6.
    uint8_t init[ScreenInfo::kWireSize + sizeof kName - 1];
    ScreenInfo info{uint16_t(width_), uint16_t(height_), local_, uint32_t(sizeof kName - 1)};
    info.ToWire(init);
    std::memcpy(init + ScreenInfo::kWireSize, kName, sizeof kName - 1);
    return socket.SendFully(init, sizeof init);
}

bool ViewerFeeder::ReadSetEncodings(ScrSocket& socket) {
    uint8_t head[3];
    if (!socket.ReadFully(head, 3)) return false;
    const int count = GetU16BE(head + 1);
    std::vector<uint8_t> list(size_t(count) * 4);
    if (count && !socket.ReadFully(list.data(), list.size())) return false;
    int chosen = -1;
    // Each list replaces the previous one completely, so anything the viewer no longer names falls
    // back to its default.
    compressLevel_ = 6;
    qualityLevel_ = -1;
    xCursor_ = richCursor_ = lastRect_ = false;
    for (int i = 0; i < count; ++i) {
        const int32_t e = int32_t(GetU32BE(&list[size_t(i) * 4]));
        // The first supported encoding in the viewer's order wins. For the list 7, 5, -224 the
        // choice is 7, and -224 only sets a flag below.
        if (chosen < 0 && (e == 0 || e == 2 || e == 4 || e == 5 || e == 6 || e == 7 || e == 8)) chosen = e;
        // Levels are carried as negative encoding numbers: -250 means compression level 6, and in
        // the next range -27 means quality level 5.
        if (e >= -256 && e <= -247) compressLevel_ = e + 256;
        if (e >= -32 && e <= -23) qualityLevel_ = e + 32;
        if (e == scrEncoder::kEncodingXCursor) xCursor_ = true;
        if (e == scrEncoder::kEncodingRichCursor) richCursor_ = true;
        if (e == kLastRect) lastRect_ = true;
    }
    encoding_ = chosen < 0 ? 0 : chosen;
    // Taken only after the socket reads, so a slow viewer cannot hold up SetFrame or SetCursor.
    std::lock_guard<std::mutex> guard(lock_);
    cursorChanged_ = cursor_ != nullptr;  // a viewer that just asked for shapes needs the current one
    return true;
}

bool ViewerFeeder::SendUpdate(ScrSocket& socket) {
    // Held to the end so that the frame and cursor cannot be replaced while the encoder reads
    // them.
    std::lock_guard<std::mutex> guard(lock_);
    scrEncoder& encoder = EncoderFor(encoding_);
    // All settings are applied again before each update, because a kept encoder may have last run
    // under other ones. The worst-case size is asked for afterwards, when the formats are known.
    encoder.UseLocalFormat(local_, width_, height_);
    if (!encoder.UseViewerFormat(viewer_)) return Fail("viewer format refused"), false;
    encoder.UseCompressionLevel(compressLevel_);
    encoder.UseQualityLevel(qualityLevel_);
    encoder.AllowXCursor(xCursor_);
    encoder.AllowRichCursor(richCursor_);
    encoder.AllowLastRect(lastRect_);
    const size_t size = encoder.WorstCaseSize(width_, height_);
    if (out_.size() < size) out_.resize(size);

    const ScrRect whole{0, 0, width_, height_};
    const bool shape = cursorChanged_ && encoder.ViewerDrawsCursor();
    const int count = encoder.RectangleCount(whole);
    uint8_t head[4] = {0, 0, 0, 0};
    // A count of 0 means the encoder cannot tell how many rectangles it will produce, so 0xFFFF is
    // announced and a closing rectangle ends the update. Otherwise the cursor shape counts as one
    // more: 3 rectangles and a shape announce 4.
    PutU16BE(head + 2, uint16_t(count == 0 ? 0xFFFF : count + (shape ? 1 : 0)));
    socket.QueueBytes(head, 4);
    uint64_t bytes = 4;
    if (shape) {
        const size_t before = socket.QueuedBytes();
        // The header has already promised a shape rectangle, so when the real one cannot be
        // written an empty one must take its place or the viewer would misread what follows.
        if (!encoder.WriteCursorShape(&socket, *cursor_)) encoder.WriteEmptyCursorShape(&socket);
        bytes += socket.QueuedBytes() - before;
        cursorChanged_ = false;
    }
    // Read after the shape is queued, so the difference later covers the screen rectangles alone.
    const uint64_t sentBefore = encoder.Stats().sent;
    // The encoder may queue part of its output on the socket itself and returns how many bytes
    // remain in out_. A result of 0 is therefore fine as long as its sent total has grown.
    const size_t n = encoder.EncodeRectQueued(frame_.data(), &socket, out_.data(), out_.size(), whole);
    if (encoder.Broken() || (n == 0 && encoder.Stats().sent == sentBefore))
        return Fail("encoder failed"), false;
    socket.QueueBytes(out_.data(), n);
    if (count == 0) {
        uint8_t last[12] = {};
        PutU32BE(last + 8, uint32_t(kLastRect));
        socket.QueueBytes(last, 12);
    }
    // Recorded before the final send, so a test that has received the update already finds it in
    // the totals.
    updateBytes_ += bytes + (encoder.Stats().sent - sentBefore);
    encodingsUsed_.push_back(encoding_);
    // Carries no bytes of its own; it pushes out what has been queued.
    return socket.SendFully("", 0);
}

void ViewerFeeder::Serve() {
    ScrSocket* socket;
    {
        // Accept runs without the lock, which keeps the setters usable before a viewer arrives.
        // Afterwards the plain pointer is enough, since client_ is not replaced while this thread
        // runs.
        std::unique_ptr<ScrSocket> accepted = listener_.Accept();
        if (!accepted) return;
        std::lock_guard<std::mutex> guard(lock_);
        client_ = std::move(accepted);
        socket = client_.get();
    }
    if (!Handshake(*socket)) return Fail("handshake failed");
    for (;;) {
        uint8_t type;
        // A failed read is the normal end of a session, so it is not recorded as an error.
        if (!socket->ReadFully(&type, 1)) return;
        switch (type) {
            case 0: {  // SetPixelFormat
                uint8_t body[3 + PixelFormat::kWireSize];
                if (!socket->ReadFully(body, sizeof body)) return;
                viewer_ = PixelFormat::FromWire(body + 3);
                break;
            }
            case 2:  // SetEncodings
                if (!ReadSetEncodings(*socket)) return;
                break;
            case 3: {  // FramebufferUpdateRequest
                // The first byte is the incremental flag; the other eight give the requested area,
                // which is ignored because the whole screen is sent.
                uint8_t body[9];
                if (!socket->ReadFully(body, sizeof body)) return;
                // Incremental requests wait for the test's next explicit one, so every update is one the
                // test asked for, after any encoding change it made.
                if (body[0] == 0 && !SendUpdate(*socket)) return;
                break;
            }
            case 4: {  // KeyEvent
                // Input events are read only to reach the next message type; skipping their bodies
                // would make the stream unreadable.
                uint8_t body[7];
                if (!socket->ReadFully(body, sizeof body)) return;
                break;
            }
            case 5: {  // PointerEvent
                uint8_t body[5];
                if (!socket->ReadFully(body, sizeof body)) return;
                break;
            }
            case 6: {  // ClientCutText
                uint8_t body[7];
                if (!socket->ReadFully(body, sizeof body)) return;
                std::vector<uint8_t> text(GetU32BE(body + 3));
                if (!text.empty() && !socket->ReadFully(text.data(), text.size())) return;
                break;
            }
            default:
                // The length of an unknown message is unknown too, so the following one cannot be
                // found and serving stops.
                return Fail("unknown client message " + std::to_string(type));
        }
    }
}
