/*
 * Writes a rectangle as a header followed by its tiles, choosing the pixel type from the
 * translator's output size. EncodeTiles converts one tile at a time into a local buffer and lets
 * WriteHextileTile compress it, falling back to raw pixels where that does not pay. The header and
 * statistics are written only after all tiles fit.
 */
#include "HextileEncoder.h"

#include "HextileTile.h"
#include "ServerLog.h"

size_t HextileEncoder::WorstCaseSize(int width, int height) {
    if (width <= 0 || height <= 0) return kHeaderSize;
    const size_t bpp = size_t(translator_.OutBytesPerPixel());
    // The tile count rounds up generously: a width of 20 counts 2 columns, and an exact 32 counts
    // 3.
    const size_t tiles = size_t(width / kTile + 1) * size_t(height / kTile + 1);
    return size_t(width) * size_t(height) * bpp + kHeaderSize + (1 + 2 * bpp) * tiles;
}

size_t HextileEncoder::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                      const ScrRect& rect) {
    if (!Encodable(rect) || destSize < kHeaderSize) return 0;
    size_t tiles = 0;
    switch (translator_.OutBytesPerPixel()) {
        case 1:
            tiles = EncodeTiles<uint8_t>(frame, dest + kHeaderSize, destSize - kHeaderSize, rect);
            break;
        case 2:
            tiles = EncodeTiles<uint16_t>(frame, dest + kHeaderSize, destSize - kHeaderSize, rect);
            break;
        case 4:
            tiles = EncodeTiles<uint32_t>(frame, dest + kHeaderSize, destSize - kHeaderSize, rect);
            break;
        default:
            // Pixel sizes without a tile loop go out in the raw encoding instead.
            return EncodeRaw(frame, dest, destSize, rect);
    }
    if (tiles == 0) {
        SCR_LOG(0, "scrEncoder", "output buffer too small for a %dx%d rectangle", rect.Width(),
                rect.Height());
        return 0;
    }
    WriteHeader(dest, rect, kEncoding);
    stats_.overhead += kHeaderSize;
    stats_.data += RawSize(rect);
    stats_.encoded += tiles;
    stats_.sent += tiles + kHeaderSize;
    return tiles + kHeaderSize;
}

template <typename Pixel>
size_t HextileEncoder::EncodeTiles(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                   const ScrRect& rect) {
    constexpr size_t kPixel = sizeof(Pixel);
    Pixel tile[kTile * kTile];
    HextileTileState<Pixel> state;
    size_t out = 0;
    const bool fits = ForEachHextileTile(
        rect,
        [&](const ScrRect& tileRect) {
            const size_t tileRaw = size_t(tileRect.Width()) * size_t(tileRect.Height()) * kPixel;
            // Reserves the subencoding byte, both colours and the raw pixels, the most a tile can
            // take. A 16 × 16 tile of 4-byte pixels needs 1 + 8 + 1024 = 1033 bytes free.
            if (destSize - out < 1 + 2 * kPixel + tileRaw) return false;
            ConvertPixels(frame, reinterpret_cast<uint8_t*>(tile), tileRect);
            const HextileTileResult written =
                WriteHextileTile(tile, tileRect.Width(), tileRect.Height(), state, dest + out);
            if (written.length != 0) {
                out += written.length;
                return true;
            }
            // The rejected attempt may have left bytes from dest + out onwards, so the raw form
            // starts again at that same place and out has not moved yet.
            dest[out] = kRaw;
            ConvertPixels(frame, dest + out + 1, tileRect);
            out += 1 + tileRaw;
            return true;
        },
        [] {});
    return fits ? out : 0;
}
