/*
 * Blends the cursor over the frame pixel by pixel: it checks the formats, clips the cursor's
 * rectangle to the screen, then mixes each colour channel by the cursor's alpha and writes the
 * pixel back. The rectangle returned is the clipped one, so it can include fully transparent
 * pixels that were left alone.
 */
#include "CursorPainter.h"

#include <cstring>

ScrRect PaintCursor(uint8_t* frame, const FrameLayout& layout, const PixelFormat& format,
                    const plat::screen::CursorImage& cursor, ScrPoint pointer) {
    const int bpp = format.bitsPerPixel / 8;
    if (!format.trueColour || bpp != layout.bytesPerPixel || (bpp != 1 && bpp != 2 && bpp != 4) ||
        cursor.argb.size() != size_t(cursor.width) * size_t(cursor.height))
        return {};
    const ScrRect area =
        ScrRect{pointer.x - cursor.hotX, pointer.y - cursor.hotY, pointer.x - cursor.hotX + cursor.width,
                pointer.y - cursor.hotY + cursor.height}
            .ClippedTo(layout.Bounds());
    if (area.IsEmpty()) return {};
    const uint32_t shift[3] = {format.redShift, format.greenShift, format.blueShift};
    const uint32_t max[3] = {format.redMax, format.greenMax, format.blueMax};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            // The index counts from the unclipped origin: with the pointer at x 2 and hotX 5,
            // frame column 0 reads cursor column 3.
            const uint32_t argb = cursor.argb[size_t(y - (pointer.y - cursor.hotY)) * cursor.width +
                                              size_t(x - (pointer.x - cursor.hotX))];
            const uint32_t alpha = argb >> 24;
            if (alpha == 0) continue;
            uint8_t* p = frame + size_t(y) * size_t(layout.BytesPerRow()) + size_t(x) * size_t(bpp);
            // Cleared first because the copy fills only bpp of its four bytes.
            uint32_t v = 0;
            std::memcpy(&v, p, size_t(bpp));
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                // Scales 8 bits to the channel's range with rounding: 200 becomes 24 when the
                // maximum is 31.
                const uint32_t over = ((argb >> (16 - 8 * c) & 0xFF) * max[c] + 127) / 255;
                const uint32_t under = v >> shift[c] & max[c];
                // Adding 127 rounds the blend too: 31 at alpha 128 over 0 gives 16.
                out |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift[c];
            }
            std::memcpy(p, &out, size_t(bpp));
        }
    return area;
}
