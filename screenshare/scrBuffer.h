#pragma once
// One viewer's copies of the screen: the main image (latest grab), the back image (what the viewer has
// been sent; the encoders read it) and the client buffer (one encoded rectangle), with change finding in
// 32×32 blocks and the viewer's encoder and encoding settings. Used under the viewer's region lock.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "FrameLayout.h"
#include "PixelFormat.h"
#include "RectRegion.h"
#include "ScrRect.h"
#include "scrEncoder.h"

class ScreenDesktop;
class ScrSocket;

class scrBuffer {
public:
    // Keeps the desktop alive as long as the buffer exists.
    explicit scrBuffer(std::shared_ptr<ScreenDesktop> desktop);
    ~scrBuffer();
    scrBuffer(const scrBuffer&) = delete;
    scrBuffer& operator=(const scrBuffer&) = delete;

    // False when the buffers could not be set up (the viewer cannot be served).
    bool Ready() const { return ready_; }

    ScrRect GetSize() const { return ScrRect{0, 0, info_.width, info_.height}; }
    PixelFormat LocalFormat() const { return info_.format; }
    bool GetRemotePalette(uint8_t* entries, int count);
    int RectangleCount(const ScrRect& rect);
    void MoveRectInBackBuffer(const ScrRect& dest, const ScrPoint& source);

    // Makes the encoder of that number current. The current encoder stays until the new one exists and
    // accepts the formats; false (and nothing changed) for an unknown number or a failure.
    bool SelectEncoding(int32_t encoding);
    int CurrentEncoding() const { return currentEncoding_; }
    void UseCompressionLevel(int level);
    void UseQualityLevel(int level);
    void AllowLastRect(bool on);
    bool LastRectAllowed() const { return lastRect_; }

    // Cursor shapes. Enabling a kind forgets the last cursor, so that the next check reports a change.
    void AllowXCursor(bool on);
    void AllowRichCursor(bool on);
    bool ViewerDrawsCursor() const { return xCursor_ || richCursor_; }
    // True when the viewer takes shapes and the desktop's cursor differs from the one last checked.
    bool CursorShapeChanged();
    // Queue the current cursor's shape, or the empty shape (see scrEncoder).
    bool WriteCursorShape(ScrSocket* socket);
    bool WriteEmptyCursorShape(ScrSocket* socket);
    // The screen's pointer position; (0, 0) when it cannot be read.
    ScrPoint PointerPosition();

    // Re-reads the screen's description and sizes the buffers; the back image survives unless the size
    // changed.
    bool ResizeBuffers();
    bool SetClientFormat(const PixelFormat& format);
    PixelFormat ClientFormat() const { return clientFormat_; }

    // Adds the 32×32 blocks of `rect` where main and back differ to `region` and brings back up to date
    // there. The left edge is aligned for 8- and 16-bit screens and written back into `rect`.
    void FindChanges(RectRegion& region, ScrRect& rect);
    // Grabs a screen rectangle into the main image (desktop thread).
    void RefreshRect(const ScrRect& rect);
    // Restores the screen under the old cursor, draws the cursor into main and answers its area.
    ScrRect RefreshCursorArea();
    // Makes back equal to main over the rectangle (it is sent regardless of changes).
    void SyncBackBuffer(const ScrRect& rect);
    // Encodes a rectangle of the back image; `left` is the number of bytes left in ClientBufferData
    // (0 when the encoder queued every piece on the socket itself). False when it could not be encoded.
    bool EncodeForViewer(const ScrRect& rect, ScrSocket* socket, size_t& left);
    const uint8_t* ClientBufferData() const { return client_.data(); }

    // For tests: the two images.
    const std::vector<uint8_t>& MainImage() const { return main_; }
    const std::vector<uint8_t>& BackImage() const { return back_; }

private:
    bool ApplySettings(scrEncoder& encoder);

    std::shared_ptr<ScreenDesktop> desktop_;
    bool ready_ = false;
    ScreenInfo info_;
    FrameLayout layout_;
    std::vector<uint8_t> main_, back_, client_;
    bool clientFormatValid_ = false;
    PixelFormat clientFormat_;
    scrEncoder* current_ = nullptr;
    int currentEncoding_ = -1;
    std::unique_ptr<scrEncoder> owned_;                    // the current encoder when it is not a kept one
    std::map<int32_t, std::unique_ptr<scrEncoder>> kept_;  // encoders that live as long as the viewer
    int compressLevel_ = 6;
    int qualityLevel_ = -1;
    bool lastRect_ = false;
    bool xCursor_ = false;
    bool richCursor_ = false;
    bool cursorKnown_ = false;
    unsigned long lastCursor_ = 0;
};
