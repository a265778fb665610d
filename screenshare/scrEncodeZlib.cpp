/*
 * Cuts a rectangle into bands, converts each to the client's pixel format and deflates it on one
 * shared stream, or sends it raw when it is tiny or deflate cannot start. BandRows fixes the band
 * height for the rectangle count, the size estimate and the encoding loop, so the three must keep
 * using it alike. The stream carries its history from band to band, so the viewer has to inflate
 * the deflated bands in the order they were made.
 */
#include "scrEncodeZlib.h"

#include <algorithm>
#include <new>

#include "ScrSocket.h"
#include "ServerLog.h"
#include "base/ByteOrder.h"

namespace {

constexpr size_t kPrefix = scrEncoder::kHeaderSize + 4;  // header and the u32 length
constexpr size_t kRawBelow = 17;                         // smaller bands go out raw

}  // namespace

// Bands hold about 8192 pixels but at least two rows: width 100 gives 81 rows, width 5000 gives 2.
// The 1 for an empty width avoids a division by zero.
int scrEncodeZlib::BandRows(int width) {
    if (width <= 0) return 1;
    return std::max(2 * width, 8192) / width;
}

int scrEncodeZlib::RectangleCount(const ScrRect& rect) {
    if (rect.IsEmpty()) return 0;
    // Rounds up: 200 rows in bands of 81 make 199 / 81 + 1 = 3 rectangles.
    return (rect.Height() - 1) / BandRows(rect.Width()) + 1;
}

size_t scrEncodeZlib::WorstCaseSize(int width, int height) {
    if (width <= 0 || height <= 0) return kHeaderSize;
    const size_t bpp = size_t(translator_.OutBytesPerPixel());
    const int rows = BandRows(width);
    const int full = height / rows, rest = height % rows;
    const size_t bandRaw = size_t(width) * size_t(rows) * bpp, restRaw = size_t(width) * size_t(rest) * bpp;
    // A band may end up raw or deflated, so the larger of the two is reserved.
    size_t total = size_t(full) * (kPrefix + std::max(DeflateStream::Room(bandRaw), bandRaw));
    if (rest) total += kPrefix + std::max(DeflateStream::Room(restRaw), restRaw);
    return total;
}

size_t scrEncodeZlib::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                     const ScrRect& rect) {
    return EncodeRectQueued(frame, nullptr, dest, destSize, rect);
}

size_t scrEncodeZlib::EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest,
                                       size_t destSize, const ScrRect& rect) {
    if (!Encodable(rect)) return 0;
    const int rows = BandRows(rect.Width());
    size_t pending = 0;
    for (int top = rect.top; top < rect.bottom; top += rows) {
        const ScrRect band{rect.left, top, rect.right, std::min(top + rows, rect.bottom)};
        const size_t size = EncodeBand(frame, socket, dest + pending, destSize - pending, band);
        if (size == 0) return 0;
        // A queued band leaves pending at 0, so the next one reuses the start of dest; the last
        // band stays there and its size is returned.
        if (socket && band.bottom < rect.bottom) {
            socket->QueueBytes(dest, size);
        } else {
            pending += size;
        }
    }
    return pending;
}

size_t scrEncodeZlib::EncodeBand(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t destSize,
                                 const ScrRect& band) {
    const size_t raw = RawSize(band);
    if (raw < kRawBelow) return EncodeRaw(frame, dest, destSize, band);
    // Checked ahead of compression, with room for the raw fallback included.
    if (destSize < kPrefix + std::max(DeflateStream::Room(raw), raw)) {
        SCR_LOG(0, "scrEncodeZlib", "output buffer too small for a %dx%d rectangle", band.Width(),
                band.Height());
        return 0;
    }
    try {
        if (work_.size() < raw) work_.resize(raw);
    } catch (const std::bad_alloc&) {
        return EncodeRaw(frame, dest, destSize, band);
    }
    ConvertPixels(frame, work_.data(), band);
    size_t produced = 0;
    switch (stream_.Compress(work_.data(), raw, dest + kPrefix, destSize - kPrefix, compressLevel_,
                             Z_DEFAULT_STRATEGY, false, produced)) {
        case DeflateStream::Result::NotStarted:
            return EncodeRaw(frame, dest, destSize, band);
        case DeflateStream::Result::Broken:
            BreakConnection(socket, "scrEncodeZlib", "deflate failed");
            return 0;
        case DeflateStream::Result::Done:
            break;
    }
    // The prefix is filled in last because it carries the deflated length.
    WriteHeader(dest, band, kEncoding);
    PutU32BE(dest + kHeaderSize, uint32_t(produced));
    stats_.overhead += kHeaderSize;
    stats_.data += raw;
    stats_.encoded += produced + 4;
    stats_.sent += produced + kPrefix;
    return produced + kPrefix;
}
