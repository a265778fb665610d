/*
 * Encodes a rectangle tile by tile as Hextile and deflates the larger pieces: raw pixels on one
 * stream, long subrectangle lists on another. EncodeRectQueued checks the space, writes the
 * rectangle header and picks EncodeTiles for the pixel size; EncodeTiles hands its data to
 * CompressTile through work_. The bytes in dest that are not yet queued are counted in pending;
 * with a socket they are flushed between rows of tiles, and what remains is returned. Both streams
 * carry state from tile to tile, so a deflate failure ends the connection.
 */
#include "scrEncodeZlibHex.h"

#include <algorithm>
#include <cstring>

#include "HextileTile.h"
#include "ScrSocket.h"
#include "ServerLog.h"
#include "base/ByteOrder.h"

namespace {

constexpr size_t kRawTileLimit = 17;       // raw tiles up to this size are not compressed
constexpr size_t kPlainSubrectLimit = 34;  // subrectangle lists up to this size are not compressed
constexpr size_t kFlushAbove = 1400;       // pending bytes that go to the socket after a row of tiles
constexpr const char* kModule = "scrEncodeZlibHex";

}  // namespace

// The 3 bytes are the subencoding and the 16-bit length that CompressTile puts in front.
size_t scrEncodeZlibHex::TileRoom(size_t bpp) {
    const size_t tileRaw = size_t(kTile) * kTile * bpp;
    return 3 + std::max(DeflateStream::Room(tileRaw + 2 * bpp), tileRaw + 2 * bpp);
}

size_t scrEncodeZlibHex::WorstCaseSize(int width, int height) {
    if (width <= 0 || height <= 0) return kHeaderSize;
    // Partial tiles at the right and bottom count in full: with 16-pixel tiles, 40 by 20 needs 3 *
    // 2.
    const size_t tiles = size_t((width + kTile - 1) / kTile) * size_t((height + kTile - 1) / kTile);
    return kHeaderSize + tiles * TileRoom(size_t(translator_.OutBytesPerPixel()));
}

size_t scrEncodeZlibHex::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                        const ScrRect& rect) {
    return EncodeRectQueued(frame, nullptr, dest, destSize, rect);
}

size_t scrEncodeZlibHex::EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest,
                                          size_t destSize, const ScrRect& rect) {
    if (!Encodable(rect)) return 0;
    const int bpp = translator_.OutBytesPerPixel();
    // Without a socket everything stays here; with one, at most a row of tiles on top of the limit.
    const size_t need = socket ? std::min(WorstCaseSize(rect.Width(), rect.Height()),
                                          kFlushAbove + WorstCaseSize(rect.Width(), kTile))
                               : WorstCaseSize(rect.Width(), rect.Height());
    if (destSize < need || (bpp != 1 && bpp != 2 && bpp != 4)) {
        SCR_LOG(0, kModule, "output buffer too small for a %dx%d rectangle", rect.Width(), rect.Height());
        return 0;
    }
    WriteHeader(dest, rect, kEncoding);
    stats_.overhead += kHeaderSize;
    stats_.data += RawSize(rect);
    size_t pending = kHeaderSize;
    // The header goes ahead of the tiles, which then fill dest from its start, so pending goes
    // back to 0.
    if (socket) {
        socket->QueueBytes(dest, kHeaderSize);
        stats_.sent += kHeaderSize;
        pending = 0;
    }
    // SIZE_MAX marks failure because 0 is a proper result of EncodeTiles when its last flush took
    // everything.
    size_t left = SIZE_MAX;
    switch (bpp) {
        case 1:
            left = EncodeTiles<uint8_t>(frame, socket, dest, pending, rect);
            break;
        case 2:
            left = EncodeTiles<uint16_t>(frame, socket, dest, pending, rect);
            break;
        default:
            left = EncodeTiles<uint32_t>(frame, socket, dest, pending, rect);
            break;
    }
    if (left == SIZE_MAX) return 0;
    if (!socket) stats_.encoded -= kHeaderSize;  // the header stayed in dest and was counted with the tiles
    return left;
}

// Deflates length bytes of work_ to out + 3 and adds the three bytes in front only on success.
// False means either that the stream did not start, so the caller sends the tile uncompressed, or
// that the connection is broken; Broken() tells them apart.
bool scrEncodeZlibHex::CompressTile(DeflateStream& stream, size_t length, uint8_t* out, uint8_t subencoding,
                                    ScrSocket* socket, size_t& written) {
    size_t produced = 0;
    const size_t room = DeflateStream::Room(length);
    switch (
        stream.Compress(work_, length, out + 3, room, compressLevel_, Z_DEFAULT_STRATEGY, false, produced)) {
        case DeflateStream::Result::NotStarted:
            return false;
        case DeflateStream::Result::Broken:
            BreakConnection(socket, kModule, "deflate failed");
            return false;
        case DeflateStream::Result::Done:
            break;
    }
    out[0] = subencoding;
    PutU16BE(out + 1, uint16_t(produced));
    written = 3 + produced;
    return true;
}

template <typename Pixel>
size_t scrEncodeZlibHex::EncodeTiles(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t pending,
                                     const ScrRect& rect) {
    constexpr size_t kPixel = sizeof(Pixel);
    Pixel tile[kTile * kTile];
    HextileTileState<Pixel> state;
    const bool whole = ForEachHextileTile(
        rect,
        [&](const ScrRect& tileRect) {
            const int tw = tileRect.Width(), th = tileRect.Height();
            const size_t tileRaw = size_t(tw) * size_t(th) * kPixel;
            uint8_t* out = dest + pending;
            ConvertPixels(frame, reinterpret_cast<uint8_t*>(tile), tileRect);
            const HextileTileResult written = WriteHextileTile(tile, tw, th, state, out);
            size_t length = written.length;
            if (length == 0) {
                // Raw pixels: small ones as they are, the others deflated on the raw-tile stream.
                ConvertPixels(frame, work_, tileRect);
                // A successful CompressTile sets length itself. A tile that is too small, or whose
                // stream did not start, is written plain as one subencoding byte and the pixels.
                if (tileRaw <= kRawTileLimit ||
                    !CompressTile(rawStream_, tileRaw, out, kZlibRaw, socket, length)) {
                    if (Broken()) return false;
                    out[0] = kHextileRaw;
                    std::memcpy(out + 1, work_, tileRaw);
                    length = 1 + tileRaw;
                }
            } else if (written.subrectBytes > kPlainSubrectLimit) {
                // A long subrectangle list: everything after the subencoding byte deflated.
                std::memcpy(work_, out + 1, length - 1);
                // The list was copied to work_ first because the compressed form is written over
                // it in out.
                size_t compressed = 0;
                // Adding kZlibHex to the existing subencoding keeps its other flags.
                if (CompressTile(tileStream_, length - 1, out, uint8_t(out[0] | kZlibHex), socket,
                                 compressed))
                    length = compressed;
                else if (Broken())
                    return false;
            }
            pending += length;
            return true;
        },
        [&] {
            // Flushing only between rows lets pending pass the limit by up to one row of tiles,
            // which the size check in EncodeRectQueued allows for.
            if (socket && pending > kFlushAbove) {
                socket->QueueBytes(dest, pending);
                stats_.encoded += pending;
                stats_.sent += pending;
                pending = 0;
            }
        });
    if (!whole) return SIZE_MAX;
    // Flushed bytes were counted as they went, so only the rest is added here.
    stats_.encoded += pending;
    stats_.sent += pending;
    return pending;
}
