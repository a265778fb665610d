/*
 * Holds the shared workings of the encoders: counters, size limits, the rectangle header, and Raw
 * and RRE output. A rectangle enters through EncodeRectQueued, which passes it to the virtual
 * EncodeRectInto, and the base version ends in EncodeRaw. Encodable guards both encoding helpers,
 * and EncodeRreRect falls back to EncodeRaw when it cannot deliver. Counters change only once a
 * rectangle is complete, so a fallback is counted once. After BreakConnection these helpers refuse
 * further rectangles.
 */
#include "scrEncoder.h"

#include <algorithm>
#include <cinttypes>
#include <new>

#include "RreBody.h"
#include "ScrSocket.h"
#include "ServerLog.h"
#include "base/ByteOrder.h"

void scrEncoder::ClearStatistics() {
    stats_ = Statistics{};
}

void scrEncoder::ReportStatistics() const {
    const char* name = EncodingLabel();
    SCR_LOG(9, "scrEncoder",
            "%s encoder stats: data=%" PRIu64 ", overhead=%" PRIu64 ", encoded=%" PRIu64 ", sent=%" PRIu64,
            name, stats_.data, stats_.overhead, stats_.encoded, stats_.sent);
    if (stats_.data != 0) {
        // Both counters become double before the subtraction, because sent may exceed data and
        // unsigned arithmetic would wrap. With data 1000 and sent 1012 the result is -1.2%.
        double efficiency = (double(stats_.data) - double(stats_.sent)) * 100.0 / double(stats_.data);
        SCR_LOG(9, "scrEncoder", "%s encoder efficiency: %.3f%%", name, efficiency);
    }
}

size_t scrEncoder::WorstCaseSize(int width, int height) {
    if (width <= 0 || height <= 0) return kHeaderSize;
    // For 100 x 50 pixels at 4 bytes each this is 20000 + 12 = 20012 bytes.
    return size_t(width) * size_t(height) * size_t(translator_.OutBytesPerPixel()) + kHeaderSize;
}

int scrEncoder::RectangleCount(const ScrRect&) {
    return 1;
}

bool scrEncoder::ConvertPixels(const uint8_t* frame, uint8_t* dest, const ScrRect& rect) {
    return translator_.ConvertPixels(frame, dest, rect);
}

size_t scrEncoder::EncodeRectQueued(const uint8_t* frame, ScrSocket*, uint8_t* dest, size_t destSize,
                                    const ScrRect& rect) {
    return EncodeRectInto(frame, dest, destSize, rect);
}

size_t scrEncoder::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) {
    return EncodeRaw(frame, dest, destSize, rect);
}

void scrEncoder::BreakConnection(ScrSocket* socket, const char* module, const char* why) {
    SCR_LOG(0, module, "%s: the viewer can no longer follow, closing the connection", why);
    // Set even without a socket, since Encodable reads this flag to refuse all later work.
    broken_ = true;
    if (socket) socket->Shutdown();
}

size_t scrEncoder::RawSize(const ScrRect& rect) const {
    if (rect.IsEmpty()) return 0;
    return size_t(rect.Width()) * size_t(rect.Height()) * size_t(translator_.OutBytesPerPixel());
}

bool scrEncoder::Encodable(const ScrRect& rect) const {
    return !broken_ && translator_.Ready() && rect.InsideFrame(translator_.Width(), translator_.Height());
}

void scrEncoder::WriteHeader(uint8_t* dest, const ScrRect& rect, int32_t encoding) {
    PutU16BE(dest, static_cast<uint16_t>(rect.left));
    PutU16BE(dest + 2, static_cast<uint16_t>(rect.top));
    PutU16BE(dest + 4, static_cast<uint16_t>(rect.Width()));
    PutU16BE(dest + 6, static_cast<uint16_t>(rect.Height()));
    // A negative encoding goes out in two's complement: -239 becomes FF FF FF 11.
    PutU32BE(dest + 8, static_cast<uint32_t>(encoding));
}

size_t scrEncoder::EncodeRaw(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) {
    if (!Encodable(rect)) return 0;
    const size_t raw = RawSize(rect);
    // Checked before the first write, so a refused rectangle leaves dest and the counters as they
    // were.
    if (destSize < raw + kHeaderSize) {
        SCR_LOG(0, "scrEncoder", "output buffer too small for a %dx%d rectangle", rect.Width(),
                rect.Height());
        return 0;
    }
    WriteHeader(dest, rect, kEncodingRaw);
    translator_.ConvertPixels(frame, dest + kHeaderSize, rect);
    stats_.overhead += kHeaderSize;
    stats_.data += raw;
    stats_.encoded += raw;
    stats_.sent += raw + kHeaderSize;
    return raw + kHeaderSize;
}

size_t scrEncoder::EncodeRreRect(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect,
                                 std::vector<uint8_t>& work, int32_t encoding, bool compact) {
    if (!Encodable(rect)) return 0;
    constexpr size_t kPrefix = kHeaderSize + 4;
    const size_t raw = RawSize(rect);
    // Also keeps destSize - kPrefix below from wrapping around to a huge limit.
    if (destSize <= kPrefix) return EncodeRaw(frame, dest, destSize, rect);
    try {
        // The work area only grows, so later rectangles of the same size or smaller need no
        // allocation.
        if (work.size() < raw) work.resize(raw);
    } catch (const std::bad_alloc&) {
        return EncodeRaw(frame, dest, destSize, rect);
    }
    ConvertPixels(frame, work.data(), rect);
    uint32_t count = 0;
    const int bpp = translator_.OutBytesPerPixel();
    // The body may exceed neither the raw size nor the room behind the prefix. For 16 x 16 pixels
    // at 4 bytes and destSize 1036 that is min(1024, 1020) = 1020.
    const size_t limit = std::min(raw, destSize - kPrefix);
    uint8_t* body = dest + kPrefix;
    const size_t length =
        compact
            ? WriteRreBodyAnyDepth<true>(work.data(), bpp, rect.Width(), rect.Height(), body, limit, count)
            : WriteRreBodyAnyDepth<false>(work.data(), bpp, rect.Width(), rect.Height(), body, limit, count);
    // Zero means no usable body. EncodeRaw starts again at dest and overwrites whatever was tried
    // there.
    if (length == 0) return EncodeRaw(frame, dest, destSize, rect);
    WriteHeader(dest, rect, encoding);
    PutU32BE(dest + kHeaderSize, count);
    stats_.overhead += kHeaderSize;
    stats_.data += raw;
    // The 4-byte subrectangle count belongs to the encoded bytes, not to the overhead, so encoded
    // plus overhead equals sent.
    stats_.encoded += length + 4;
    stats_.sent += length + kPrefix;
    return length + kPrefix;
}
