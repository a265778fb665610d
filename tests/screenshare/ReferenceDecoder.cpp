#include "ReferenceDecoder.h"

#include <cstring>

namespace {

// A bounds-checked reader over one message.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool ok = true;

    const uint8_t* Take(size_t n) {
        if (!ok || size - at < n) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    uint32_t U8() {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint32_t U16() {
        const uint8_t* p = Take(2);
        return p ? uint32_t(p[0]) << 8 | p[1] : 0;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
    }
};

}  // namespace

ReferenceDecoder::ReferenceDecoder(int width, int height, int bytesPerPixel)
    : width_(width), height_(height), bpp_(bytesPerPixel), frame_(size_t(width) * height * bytesPerPixel, 0xEE) {}

void ReferenceDecoder::Fill(int x, int y, int w, int h, const uint8_t* pixel) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) std::memcpy(frame_.data() + (size_t(j) * width_ + i) * bpp_, pixel, bpp_);
}

size_t ReferenceDecoder::DecodeRect(const uint8_t* data, size_t size, std::string& error) {
    Reader in{data, size};
    const int x = int(in.U16()), y = int(in.U16()), w = int(in.U16()), h = int(in.U16());
    const int32_t encoding = int32_t(in.U32());
    lastEncoding_ = encoding;
    if (!in.ok) return error = "truncated header", 0;
    if (x + w > width_ || y + h > height_) return error = "rectangle leaves the framebuffer", 0;

    auto inside = [](int sx, int sy, int sw, int sh, int w0, int h0) {
        return sw > 0 && sh > 0 && sx + sw <= w0 && sy + sh <= h0;
    };
    switch (encoding) {
        case 0: {  // Raw: w*h pixels, rows left to right, top to bottom
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const uint8_t* p = in.Take(bpp_);
                    if (!p) return error = "truncated raw pixels", 0;
                    Fill(x + i, y + j, 1, 1, p);
                }
            break;
        }
        case 2:    // RRE: u32 count, background, count × (pixel, u16 x, y, w, h)
        case 4: {  // CoRRE: the same with u8 coordinates
            const uint32_t count = in.U32();
            const uint8_t* background = in.Take(bpp_);
            if (!background) return error = "truncated RRE header", 0;
            Fill(x, y, w, h, background);
            for (uint32_t n = 0; n < count; ++n) {
                const uint8_t* pixel = in.Take(bpp_);
                int sx, sy, sw, sh;
                if (encoding == 2) {
                    sx = int(in.U16()), sy = int(in.U16()), sw = int(in.U16()), sh = int(in.U16());
                } else {
                    sx = int(in.U8()), sy = int(in.U8()), sw = int(in.U8()), sh = int(in.U8());
                }
                if (!in.ok) return error = "truncated subrectangle", 0;
                if (!inside(sx, sy, sw, sh, w, h)) return error = "subrectangle outside its rectangle", 0;
                Fill(x + sx, y + sy, sw, sh, pixel);
            }
            break;
        }
        case 5: {  // Hextile: 16×16 tiles, row by row
            std::vector<uint8_t> background(bpp_), foreground(bpp_);
            bool haveBackground = false, haveForeground = false;
            for (int ty = 0; ty < h; ty += 16) {
                for (int tx = 0; tx < w; tx += 16) {
                    const int tw = std::min(16, w - tx), th = std::min(16, h - ty);
                    const uint32_t sub = in.U8();
                    if (!in.ok) return error = "truncated tile", 0;
                    if (sub & 1) {  // Raw tile; the other bits do not count
                        for (int j = 0; j < th; ++j)
                            for (int i = 0; i < tw; ++i) {
                                const uint8_t* p = in.Take(bpp_);
                                if (!p) return error = "truncated raw tile", 0;
                                Fill(x + tx + i, y + ty + j, 1, 1, p);
                            }
                        haveBackground = haveForeground = false;  // not carried across raw tiles here
                        continue;
                    }
                    if (sub & 2) {
                        const uint8_t* p = in.Take(bpp_);
                        if (!p) return error = "truncated background", 0;
                        std::memcpy(background.data(), p, bpp_);
                        haveBackground = true;
                    }
                    if (!haveBackground) return error = "tile without a background", 0;
                    if (sub & 4) {
                        if (sub & 16) return error = "foreground together with coloured subrectangles", 0;
                        const uint8_t* p = in.Take(bpp_);
                        if (!p) return error = "truncated foreground", 0;
                        std::memcpy(foreground.data(), p, bpp_);
                        haveForeground = true;
                    }
                    Fill(x + tx, y + ty, tw, th, background.data());
                    if (!(sub & 8)) continue;
                    const uint32_t count = in.U8();
                    if (!(sub & 16) && !haveForeground) return error = "subrectangles without a foreground", 0;
                    for (uint32_t n = 0; n < count; ++n) {
                        const uint8_t* pixel = foreground.data();
                        if (sub & 16) pixel = in.Take(bpp_);
                        const uint32_t xy = in.U8(), wh = in.U8();
                        if (!in.ok) return error = "truncated tile subrectangle", 0;
                        const int sx = int(xy >> 4), sy = int(xy & 15), sw = int(wh >> 4) + 1, sh = int(wh & 15) + 1;
                        if (!inside(sx, sy, sw, sh, tw, th)) return error = "tile subrectangle outside its tile", 0;
                        Fill(x + tx + sx, y + ty + sy, sw, sh, pixel);
                    }
                    if (sub & 16) haveForeground = false;  // the foreground is unknown after coloured ones
                }
            }
            break;
        }
        default: return error = "unknown encoding " + std::to_string(encoding), 0;
    }
    return in.at;
}
