#pragma once
// The base of every RFB encoder and at the same time the Raw encoder: turns one rectangle of a screen
// image into framebuffer-update rectangles in the viewer's pixel format. It owns the pixel translation,
// the compression and quality levels, the pseudo-encoding switches and the cursor-shape messages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PixelTranslator.h"
#include "ScrRect.h"

class ScrSocket;
namespace plat::screen {
struct CursorImage;
class CursorImageSource;
}  // namespace plat::screen

class scrEncoder {
public:
    static constexpr size_t kHeaderSize = 12;
    static constexpr int32_t kEncodingRaw = 0;
    static constexpr int32_t kEncodingXCursor = -240;
    static constexpr int32_t kEncodingRichCursor = -239;

    struct Statistics {
        uint64_t data = 0;      // raw bytes of the rectangles handled, in the viewer's format
        uint64_t overhead = 0;  // rectangle header bytes
        uint64_t encoded = 0;   // encoded bytes without the headers
        uint64_t sent = 0;      // bytes handed out, headers included
    };

    scrEncoder() = default;
    virtual ~scrEncoder() = default;
    scrEncoder(const scrEncoder&) = delete;
    scrEncoder& operator=(const scrEncoder&) = delete;

    virtual void ClearStatistics();
    virtual const char* EncodingLabel() const { return "Raw"; }
    virtual void ReportStatistics() const;
    // Bytes that encoding any rectangle of at most w × h pixels may produce (the output buffer's size).
    virtual size_t WorstCaseSize(int width, int height);
    // Framebuffer-update rectangles that EncodeRectInto makes of `rect` (0: not known in advance).
    virtual int RectangleCount(const ScrRect& rect);
    virtual bool ConvertPixels(const uint8_t* frame, uint8_t* dest, const ScrRect& rect);
    // Encodes `rect` of the screen image `frame`; answers the bytes left in `dest` for the caller to send
    // (encoders that make several pieces may queue the earlier ones on the socket themselves).
    virtual size_t EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t destSize,
                                    const ScrRect& rect);
    // Encodes `rect` into `dest` (at most destSize bytes). 0 when the rectangle is empty, outside the
    // screen, the formats are not set or the output does not fit: nothing is then written.
    virtual size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect);

    bool UseLocalFormat(const PixelFormat& format, int width, int height) {
        return translator_.UseLocalFormat(format, width, height);
    }
    bool UseViewerFormat(const PixelFormat& format) { return translator_.UseViewerFormat(format); }
    bool SetTranslateFunction() { return translator_.SetTranslateFunction(); }
    bool ViewerPaletteData(uint8_t* entries, int count) {
        return translator_.ViewerPaletteData(entries, count);
    }
    void SetPaletteSource(PixelTranslator::PaletteSource source) {
        translator_.SetPaletteSource(std::move(source));
    }

    void UseCompressionLevel(int level) { compressLevel_ = (level >= 0 && level <= 9) ? level : 6; }
    void UseQualityLevel(int level) { qualityLevel_ = (level >= 0 && level <= 9) ? level : -1; }
    void AllowXCursor(bool on) { xCursor_ = on; }
    void AllowRichCursor(bool on) { richCursor_ = on; }
    void AllowLastRect(bool on) { lastRect_ = on; }

    // Cursor shapes. Queues the shape of the source's current cursor: XCursor for a cursor whose visible
    // pixels are all black or white (when the viewer takes XCursor), else RichCursor (when it takes that).
    // False, with nothing queued, when neither fits or the cursor cannot be read: the caller then sends
    // the empty shape.
    bool WriteCursorShape(ScrSocket* socket, plat::screen::CursorImageSource& source);
    // Queues the 12-byte empty shape (XCursor when enabled, else RichCursor).
    bool WriteEmptyCursorShape(ScrSocket* socket);
    // The shape message WriteCursorShape would queue for `image`; false when there is none.
    bool BuildCursorShape(const plat::screen::CursorImage& image, std::vector<uint8_t>& out) const;
    // True when the viewer draws the pointer from the shapes itself: the cursor must then not be painted
    // into its pixels as well.
    bool ViewerDrawsCursor() const { return xCursor_ || richCursor_; }

    // True once the viewer's decoder state can no longer be matched (a compression stream took input
    // that never reached the output): the connection must end, and the encoder produces nothing more.
    bool Broken() const { return broken_; }

    int CompressionLevel() const { return compressLevel_; }
    int QualityLevel() const { return qualityLevel_; }
    const Statistics& Stats() const { return stats_; }
    const PixelTranslator& Translator() const { return translator_; }

protected:
    // Bytes of the rectangle's pixels in the viewer's format.
    size_t RawSize(const ScrRect& rect) const;
    // True when the rectangle can be encoded at all: non-empty, inside the screen, translation ready,
    // encoder not broken.
    bool Encodable(const ScrRect& rect) const;
    static void WriteHeader(uint8_t* dest, const ScrRect& rect, int32_t encoding);
    // The Raw rectangle (header and translated pixels) with its statistics; 0 when it does not fit.
    size_t EncodeRaw(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect);
    // One RRE (compact = false) or CoRRE (compact = true) rectangle, with the pixels translated into
    // `work` (grown as needed); Raw when that is not smaller or memory runs out.
    size_t EncodeRreRect(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect,
                         std::vector<uint8_t>& work, int32_t encoding, bool compact);

    // Marks the encoder broken, logs why and shuts the viewer's socket down (when there is one).
    void BreakConnection(ScrSocket* socket, const char* module, const char* why);

    PixelTranslator translator_;
    Statistics stats_;
    int compressLevel_ = 6;
    int qualityLevel_ = -1;
    bool xCursor_ = false;
    bool richCursor_ = false;
    bool lastRect_ = false;
    bool broken_ = false;
};
