#pragma once
// A test viewer over libvncclient: connects to a port on 127.0.0.1 with a chosen pixel format and
// encoding list, and is driven from the test's thread (PumpUntil handles server messages meanwhile).
#include <rfb/rfbclient.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PixelFormat.h"

// What the viewer asks for besides the encoding list.
struct VncViewerOptions {
    int compressLevel = -1;     // 0..9, else not asked for
    int qualityLevel = -1;      // 0..9 asks for JPEG at that quality, else no JPEG
    bool cursorShapes = false;  // XCursor, RichCursor and PointerPos
};

class VncViewer {
public:
    using Options = VncViewerOptions;
    // The last cursor shape, as the library handed it over (pixels in the viewer's format, mask bytes).
    struct Shape {
        int count = 0;  // shapes received so far
        int xhot = 0, yhot = 0, width = 0, height = 0, bytesPerPixel = 0;
        std::vector<uint8_t> source, mask;
    };

    VncViewer(int port, const std::string& encodings, const PixelFormat& format,
              const std::string& password = "", const Options& options = Options{});
    ~VncViewer();
    VncViewer(const VncViewer&) = delete;
    VncViewer& operator=(const VncViewer&) = delete;

    bool Connected() const { return client_ != nullptr; }
    // Handles server messages until `done` answers true (checked after each message and at least every
    // 50 ms) or the time is up; false when it is up or the connection broke.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
    // Handles messages for a while (to let requests and events go out and answers come in).
    void Pump(int ms);

    int Width() const { return client_->width; }
    int Height() const { return client_->height; }
    const uint8_t* Pixel(int x, int y) const;
    const PixelFormat& Format() const { return format_; }
    int CopyRects() const { return copyRects_; }
    int Updates() const { return updates_; }
    int CursorShapes() const { return shape_.count; }
    const Shape& LastCursorShape() const { return shape_; }
    const std::string& CutText() const { return cutText_; }
    bool Broken() const { return broken_; }
    int Socket() const { return client_->sock; }

    void Key(uint32_t keysym, bool down);
    void Pointer(int x, int y, int mask);
    void RequestFull();
    void CutTextToServer(const std::string& text);
    // Asks for a new pixel format and encodings mid-session.
    void ChangeFormat(const PixelFormat& format, const std::string& encodings);
    // Asks for other levels mid-session (sent with the encodings).
    void ChangeLevels(int compressLevel, int qualityLevel);
    // Asks for other encodings and levels mid-session.
    void ChangeEncodings(const std::string& encodings, int compressLevel, int qualityLevel);

private:
    static void OnCopyRect(rfbClient* client, int sx, int sy, int w, int h, int dx, int dy);
    static void OnFinished(rfbClient* client);
    static void OnCutText(rfbClient* client, const char* text, int length);
    static char* OnPassword(rfbClient* client);
    static void OnCursorShape(rfbClient* client, int xhot, int yhot, int width, int height,
                              int bytesPerPixel);
    static void ApplyFormat(rfbClient* client, const PixelFormat& format);
    static void ApplyLevels(rfbClient* client, int compressLevel, int qualityLevel);

    rfbClient* client_ = nullptr;
    PixelFormat format_;
    std::string encodings_;
    std::string password_;
    GotCopyRectProc defaultCopyRect_ = nullptr;
    int copyRects_ = 0;
    int updates_ = 0;
    Shape shape_;
    std::string cutText_;
    bool broken_ = false;
};
