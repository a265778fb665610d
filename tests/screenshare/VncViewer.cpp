/*
 * Wraps a libvncclient connection so that a test can drive it and inspect the result. The
 * constructor fills in the client's settings and callbacks before connecting, because the library
 * negotiates format and encodings during that call. Afterwards nothing is received unless
 * PumpUntil or Pump runs: they let the library decode messages, and its callbacks store counts,
 * cursor shapes and text in the object. Apart from those two, methods that reach the client need a
 * successful connection first.
 */
#include "VncViewer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Only its address matters, as the key under which the object is attached to the client.
int tag;

VncViewer* Self(rfbClient* client) {
    return static_cast<VncViewer*>(rfbClientGetClientData(client, &tag));
}

void Quiet(const char*, ...) {}

}  // namespace

VncViewer::VncViewer(int port, const std::string& encodings, const PixelFormat& format,
                     const std::string& password, const Options& options)
    : format_(format), encodings_(encodings), password_(password) {
    // These are globals of the library, so silencing them affects every client in the process.
    rfbClientLog = rfbClientErr = Quiet;
    rfbClient* client = rfbGetClient(8, 3, 4);
    if (!client) return;
    // Must precede rfbInitClient, which may already ask for the password through a callback that
    // finds this object by the tag.
    rfbClientSetClientData(client, &tag, this);
    ApplyFormat(client, format);
    // The library frees this string during cleanup, so it needs a heap copy.
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    // The library keeps the pointer, not the text, which is why the string lives in a member and
    // the pointer is set again whenever that member changes.
    client->appData.encodingsString = encodings_.c_str();
    client->appData.useRemoteCursor = options.cursorShapes ? TRUE : FALSE;
    ApplyLevels(client, options.compressLevel, options.qualityLevel);
    client->GotCursorShape = OnCursorShape;
    client->appData.shareDesktop = TRUE;
    // A server that stalls in the middle of a message fails the test instead of holding it.
    client->connectTimeout = 10;
    client->readTimeout = 20;
    // The library's own handler does the actual copying of pixels, so it is saved for OnCopyRect
    // to call.
    defaultCopyRect_ = client->GotCopyRect;
    client->GotCopyRect = OnCopyRect;
    client->FinishedFrameBufferUpdate = OnFinished;
    client->GotXCutText = OnCutText;
    client->GetPassword = OnPassword;
    // rfbInitClient frees the client when it fails.
    if (rfbInitClient(client, nullptr, nullptr)) client_ = client;
}

VncViewer::~VncViewer() {
    if (!client_) return;
    // rfbClientCleanup leaves the framebuffer to the application, so it is released here first.
    std::free(client_->frameBuffer);
    client_->frameBuffer = nullptr;
    rfbClientCleanup(client_);
}

// Changes only the client's settings; the server learns of them when connecting or through
// SetFormatAndEncodings.
void VncViewer::ApplyFormat(rfbClient* client, const PixelFormat& f) {
    rfbPixelFormat& p = client->format;
    p.bitsPerPixel = f.bitsPerPixel;
    p.depth = f.depth;
    p.bigEndian = f.bigEndian;
    p.trueColour = f.trueColour;
    p.redMax = f.redMax;
    p.greenMax = f.greenMax;
    p.blueMax = f.blueMax;
    p.redShift = f.redShift;
    p.greenShift = f.greenShift;
    p.blueShift = f.blueShift;
}

bool VncViewer::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    if (!client_) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline and the broken flag, so a condition that already holds
        // succeeds even with a timeout of 0 or a lost connection.
        if (done()) return true;
        if (broken_ || std::chrono::steady_clock::now() >= deadline) return false;
        // The wait is in microseconds, 50 ms here. A negative result is an error, and 0 means no
        // message came in time.
        int n = WaitForMessage(client_, 50000);
        if (n < 0) {
            broken_ = true;
            return false;
        }
        if (n > 0 && !HandleRFBServerMessage(client_)) {
            broken_ = true;
            return false;
        }
    }
}

void VncViewer::Pump(int ms) {
    // The condition never holds, so this runs for the full time unless the connection breaks.
    PumpUntil([] { return false; }, ms);
}

const uint8_t* VncViewer::Pixel(int x, int y) const {
    // Rows follow each other without gaps: at width 320 and 16 bits, pixel (3, 2) starts at byte
    // (2 * 320 + 3) * 2 = 1286.
    return client_->frameBuffer +
           (size_t(y) * size_t(client_->width) + size_t(x)) * size_t(format_.bitsPerPixel / 8);
}

void VncViewer::Key(uint32_t keysym, bool down) {
    SendKeyEvent(client_, keysym, down ? TRUE : FALSE);
}

void VncViewer::Pointer(int x, int y, int mask) {
    SendPointerEvent(client_, x, y, mask);
}

void VncViewer::RequestFull() {
    // FALSE asks for a non-incremental update, so the server sends the area even if nothing
    // changed.
    SendFramebufferUpdateRequest(client_, 0, 0, client_->width, client_->height, FALSE);
}

void VncViewer::CutTextToServer(const std::string& text) {
    // The library takes a non-const pointer, hence the copy.
    std::string copy = text;
    SendClientCutText(client_, copy.data(), int(copy.size()));
}

void VncViewer::ChangeFormat(const PixelFormat& format, const std::string& encodings) {
    // The framebuffer keeps its size in bytes only when the pixel size stays.
    format_ = format;
    encodings_ = encodings;
    ApplyFormat(client_, format);
    client_->appData.encodingsString = encodings_.c_str();
    SetFormatAndEncodings(client_);
}

void VncViewer::ApplyLevels(rfbClient* client, int compressLevel, int qualityLevel) {
    client->appData.compressLevel = compressLevel;
    client->appData.qualityLevel = qualityLevel;
    // Quality 5 turns JPEG on, while -1 or 10 turns it off.
    client->appData.enableJPEG = qualityLevel >= 0 && qualityLevel <= 9 ? TRUE : FALSE;
}

void VncViewer::ChangeLevels(int compressLevel, int qualityLevel) {
    ApplyLevels(client_, compressLevel, qualityLevel);
    SetFormatAndEncodings(client_);
}

void VncViewer::ChangeEncodings(const std::string& encodings, int compressLevel, int qualityLevel) {
    encodings_ = encodings;
    client_->appData.encodingsString = encodings_.c_str();
    // ChangeLevels also sends the encoding list, so the new string has to be in place before this
    // call.
    ChangeLevels(compressLevel, qualityLevel);
}

void VncViewer::OnCursorShape(rfbClient* client, int xhot, int yhot, int width, int height,
                              int bytesPerPixel) {
    Shape& s = Self(client)->shape_;
    const size_t pixels = size_t(width) * size_t(height);
    // The library reuses its cursor buffers, so both are copied. The mask has one byte per pixel:
    // a 12 × 16 shape at 2 bytes per pixel takes 384 source bytes and 192 mask bytes.
    s = Shape{s.count + 1,
              xhot,
              yhot,
              width,
              height,
              bytesPerPixel,
              std::vector<uint8_t>(client->rcSource, client->rcSource + pixels * size_t(bytesPerPixel)),
              std::vector<uint8_t>(client->rcMask, client->rcMask + pixels)};
}

void VncViewer::OnCopyRect(rfbClient* client, int sx, int sy, int w, int h, int dx, int dy) {
    VncViewer* self = Self(client);
    ++self->copyRects_;
    // Without this call the copy would be counted but the picture would stay unchanged.
    self->defaultCopyRect_(client, sx, sy, w, h, dx, dy);
}

void VncViewer::OnFinished(rfbClient* client) {
    ++Self(client)->updates_;
}

void VncViewer::OnCutText(rfbClient* client, const char* text, int length) {
    Self(client)->cutText_.assign(text, size_t(length));
}

char* VncViewer::OnPassword(rfbClient* client) {
    // The library frees the returned string, so it gets a copy of its own.
    return strdup(Self(client)->password_.c_str());
}
