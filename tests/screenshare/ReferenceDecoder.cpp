/*
 * Decodes one framebuffer-update rectangle per DecodeRect call and paints it into frame_. The
 * header's encoding picks a path; each path pulls bytes through a Reader, which remembers a failed
 * read, and hands pixels to Fill. The inflate streams, the frame and the list of ZlibHex
 * subencodings outlive a call, so rectangles must be passed in wire order. An error ends the
 * rectangle at once, but pixels already painted stay and a stream may have advanced. Tight also
 * needs UseFormat called beforehand with a format of the same pixel size.
 */
#include "ReferenceDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// A bounds-checked reader over one message.
struct ReferenceDecoder::Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Once false it stays false, so several reads can share one check at the end.
    bool ok = true;

    // Answers a pointer into the message, not a copy, and moves `at` only on success. Comparing n
    // with what remains, instead of testing at + n, keeps a huge length from the wire from
    // wrapping round; `at` never exceeds size, so the subtraction cannot wrap either.
    const uint8_t* Take(size_t n) {
        if (!ok || size - at < n) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += n;
        return p;
    }
    // A failed read answers 0, which looks like a real zero, so callers have to test `ok` before
    // they trust the value. The same goes for U16 and U32.
    uint32_t U8() {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint32_t U16() {
        const uint8_t* p = Take(2);
        return p ? uint32_t(p[0]) << 8 | p[1] : 0;
    }
    // Most significant byte first: 00 00 01 02 gives 258.
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
    }
};

// One inflate stream that lives as long as the connection.
struct ReferenceDecoder::Inflater {
    z_stream stream{};
    bool ok = false;
    // `ok` records whether there is a state for the destructor to release.
    Inflater() { ok = inflateInit(&stream) == Z_OK; }
    ~Inflater() {
        if (ok) inflateEnd(&stream);
    }
    // Inflates all of `in` into `out`; false on a stream error, leftover input or output that overflows.
    bool Inflate(const uint8_t* in, size_t length, std::vector<uint8_t>& out, size_t limit) {
        // The spare byte exposes overlong output: with a limit of 768 the buffer holds 769, and
        // data that reaches the last byte fails the size test at the end.
        out.assign(limit + 1, 0);
        stream.next_in = const_cast<Bytef*>(in);
        stream.avail_in = uInt(length);
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        const int err = inflate(&stream, Z_SYNC_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible, as with empty input, and does not
        // spoil the stream. Z_STREAM_END counts as failure, because the stream has to go on into
        // later rectangles.
        if ((err != Z_OK && err != Z_BUF_ERROR) || stream.avail_in != 0) return false;
        out.resize(out.size() - stream.avail_out);
        return out.size() <= limit;
    }
};

// Pixels that no rectangle has painted yet read as 0xEE bytes. The cast comes first so that the
// whole product is computed in size_t.
ReferenceDecoder::ReferenceDecoder(int width, int height, int bytesPerPixel)
    : width_(width),
      height_(height),
      bpp_(bytesPerPixel),
      frame_(size_t(width) * height * bytesPerPixel, 0xEE) {
    // Both hold exactly one pixel; DecodeTileBody copies into them without resizing.
    background_.resize(size_t(bytesPerPixel));
    foreground_.resize(size_t(bytesPerPixel));
}

// Defined here, where Inflater is complete, because the unique_ptr members cannot delete an
// incomplete type.
ReferenceDecoder::~ReferenceDecoder() = default;

// Does no clipping: the caller must already know that the rectangle lies within the frame. A zero
// width or height paints nothing.
void ReferenceDecoder::Fill(int x, int y, int w, int h, const uint8_t* pixel) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            std::memcpy(frame_.data() + (size_t(j) * width_ + i) * bpp_, pixel, bpp_);
}

namespace {

// Rejects empty subrectangles and allows one to end exactly on the edge: in a width of 16, sx 8
// with sw 8 passes and sx 9 with sw 8 does not. Negative offsets are not tested, since the callers
// build them from unsigned fields.
bool Inside(int sx, int sy, int sw, int sh, int w0, int h0) {
    return sw > 0 && sh > 0 && sx + sw <= w0 && sy + sh <= h0;
}

}  // namespace

// A success answers at least 12, the size of the header, so 0 can only mean failure.
size_t ReferenceDecoder::DecodeRect(const uint8_t* data, size_t size, std::string& error) {
    Reader in{data, size};
    // Declarators are evaluated from left to right, which keeps these reads in wire order; as
    // arguments of one call their order would not be fixed.
    const int x = int(in.U16()), y = int(in.U16()), w = int(in.U16()), h = int(in.U16());
    const int32_t encoding = int32_t(in.U32());
    lastEncoding_ = encoding;
    // The comma expression stores the message and then yields the return value; the same form is
    // used for the errors below.
    if (!in.ok) return error = "truncated header", 0;
    // This check gives Fill its precondition for all encodings. Both terms are at most 65,535, so
    // the sums fit an int.
    if (x + w > width_ || y + h > height_) return error = "rectangle leaves the framebuffer", 0;

    // The reader is a parameter because the same loop serves pixels straight from the wire and
    // pixels inflated into a buffer.
    auto rawPixels = [&](Reader& from, int rx, int ry, int rw, int rh) {
        for (int j = 0; j < rh; ++j)
            for (int i = 0; i < rw; ++i) {
                const uint8_t* p = from.Take(bpp_);
                if (!p) return false;
                Fill(rx + i, ry + j, 1, 1, p);
            }
        return true;
    };
    switch (encoding) {
        case 0:  // Raw: w*h pixels, rows left to right, top to bottom
            if (!rawPixels(in, x, y, w, h)) return error = "truncated raw pixels", 0;
            break;
        case 2:    // RRE: u32 count, background, count × (pixel, u16 x, y, w, h)
        case 4: {  // CoRRE: the same with u8 coordinates
            // The count is not checked against the message size; a count that is too large ends at
            // the first subrectangle the reader cannot supply.
            const uint32_t count = in.U32();
            const uint8_t* background = in.Take(bpp_);
            if (!background) return error = "truncated RRE header", 0;
            Fill(x, y, w, h, background);
            for (uint32_t n = 0; n < count; ++n) {
                // May be null here. The test of in.ok after the coordinates catches that before
                // Fill uses the pointer.
                const uint8_t* pixel = in.Take(bpp_);
                int sx, sy, sw, sh;
                if (encoding == 2) {
                    sx = int(in.U16()), sy = int(in.U16()), sw = int(in.U16()), sh = int(in.U16());
                } else {
                    sx = int(in.U8()), sy = int(in.U8()), sw = int(in.U8()), sh = int(in.U8());
                }
                if (!in.ok) return error = "truncated subrectangle", 0;
                if (!Inside(sx, sy, sw, sh, w, h)) return error = "subrectangle outside its rectangle", 0;
                // Subrectangle coordinates are relative to the rectangle. Later ones paint over
                // earlier ones, so order matters.
                Fill(x + sx, y + sy, sw, sh, pixel);
            }
            break;
        }
        case 5:  // Hextile: 16×16 tiles, row by row
        case 8:  // ZlibHex: Hextile with deflated raw tiles and deflated tile bodies
            if (!DecodeTiles(in, x, y, w, h, encoding == 8, error)) return 0;
            break;
        case 6: {  // Zlib: u32 length, deflated raw pixels
            const uint32_t length = in.U32();
            const uint8_t* compressed = in.Take(length);
            if (!compressed) return error = "truncated zlib data", 0;
            // Created by the first Zlib rectangle and then kept, because later data may refer back
            // to bytes inflated earlier.
            if (!zlib_) zlib_ = std::make_unique<Inflater>();
            std::vector<uint8_t> pixels;
            const size_t expect = size_t(w) * h * bpp_;
            if (!zlib_->Inflate(compressed, length, pixels, expect) || pixels.size() != expect)
                return error = "zlib data does not inflate to the rectangle's pixels", 0;
            Reader raw{pixels.data(), pixels.size()};
            // The result can be ignored: the size was just found equal to w * h * bpp_, so this
            // reader cannot run short.
            rawPixels(raw, x, y, w, h);
            break;
        }
        case 7:  // Tight
            if (!DecodeTight(in, x, y, w, h, error)) return 0;
            break;
        default:
            return error = "unknown encoding " + std::to_string(encoding), 0;
    }
    // Bytes after the rectangle are not an error; the caller can start the next rectangle at this
    // offset.
    return in.at;
}

bool ReferenceDecoder::DecodeTiles(Reader& in, int x, int y, int w, int h, bool zlib, std::string& error) {
    // Colours do not carry over from the previous rectangle, so the first tile that is not raw has
    // to bring its own background.
    haveBackground_ = haveForeground_ = false;
    for (int ty = 0; ty < h; ty += 16) {
        for (int tx = 0; tx < w; tx += 16) {
            // Tiles at the right and bottom edges shrink: a width of 40 gives tiles of 16, 16 and
            // 8.
            const int tw = std::min(16, w - tx), th = std::min(16, h - ty);
            const uint32_t sub = in.U8();
            if (!in.ok) return error = "truncated tile", false;
            // Recorded before the tile is decoded, so the list includes a tile that then fails.
            if (zlib) zlibHexSubencodings_.push_back(int(sub));
            if (sub & 1) {  // Raw tile; the other bits do not count
                for (int j = 0; j < th; ++j)
                    for (int i = 0; i < tw; ++i) {
                        const uint8_t* p = in.Take(bpp_);
                        if (!p) return error = "truncated raw tile", false;
                        Fill(x + tx + i, y + ty + j, 1, 1, p);
                    }
                haveBackground_ = haveForeground_ = false;  // not carried across raw tiles here
                continue;
            }
            if (zlib && (sub & 32)) {  // ZlibRaw: u16 length, deflated raw pixels of the tile
                if (sub != 32) return error = "ZlibRaw tile with other bits", false;
                const uint32_t length = in.U16();
                const uint8_t* compressed = in.Take(length);
                if (!compressed) return error = "truncated ZlibRaw tile", false;
                // Separate from zlibHexTile_: raw tiles and tile bodies are two independent
                // deflate streams, and feeding one into the other would spoil the history of both.
                if (!zlibHexRaw_) zlibHexRaw_ = std::make_unique<Inflater>();
                std::vector<uint8_t> pixels;
                const size_t expect = size_t(tw) * th * bpp_;
                if (!zlibHexRaw_->Inflate(compressed, length, pixels, expect) || pixels.size() != expect)
                    return error = "ZlibRaw tile does not inflate to its pixels", false;
                for (int j = 0; j < th; ++j)
                    for (int i = 0; i < tw; ++i)
                        Fill(x + tx + i, y + ty + j, 1, 1, pixels.data() + (size_t(j) * tw + i) * bpp_);
                haveBackground_ = haveForeground_ = false;
                continue;
            }
            if (zlib && (sub & 64)) {  // ZlibHex: u16 length, the deflated rest of the tile
                const uint32_t length = in.U16();
                const uint8_t* compressed = in.Take(length);
                if (!compressed) return error = "truncated ZlibHex tile", false;
                if (!zlibHexTile_) zlibHexTile_ = std::make_unique<Inflater>();
                std::vector<uint8_t> body;
                // The limit leaves ample room: with 4-byte pixels the longest body is a background
                // (4), a count (1) and 255 coloured subrectangles of 6 bytes, 1,535 in all.
                if (!zlibHexTile_->Inflate(compressed, length, body, 4096))
                    return error = "ZlibHex tile does not inflate", false;
                // The body gets a reader of its own, so `in` moves past the compressed bytes only
                // and stands at the next tile's subencoding.
                Reader inner{body.data(), body.size()};
                if (!DecodeTileBody(inner, sub, x + tx, y + ty, tw, th, error)) return false;
                // Leftover bytes would mean that the body and its subencoding disagree about the
                // layout.
                if (inner.at != body.size()) return error = "ZlibHex tile body longer than its tile", false;
                continue;
            }
            if (!DecodeTileBody(in, sub, x + tx, y + ty, tw, th, error)) return false;
        }
    }
    return true;
}

// Reads the optional parts in their fixed order: background, foreground, count, subrectangles. A
// colour that is absent is taken from an earlier tile through background_ and foreground_,
// provided its have-flag is still set. Bit 64 may be set in `sub` and plays no part here.
bool ReferenceDecoder::DecodeTileBody(Reader& in, uint32_t sub, int x, int y, int tw, int th,
                                      std::string& error) {
    if (sub & 2) {
        const uint8_t* p = in.Take(bpp_);
        if (!p) return error = "truncated background", false;
        std::memcpy(background_.data(), p, bpp_);
        haveBackground_ = true;
    }
    if (!haveBackground_) return error = "tile without a background", false;
    if (sub & 4) {
        if (sub & 16) return error = "foreground together with coloured subrectangles", false;
        const uint8_t* p = in.Take(bpp_);
        if (!p) return error = "truncated foreground", false;
        std::memcpy(foreground_.data(), p, bpp_);
        haveForeground_ = true;
    }
    // The background covers the whole tile first; without bit 8 nothing else follows.
    Fill(x, y, tw, th, background_.data());
    if (!(sub & 8)) return true;
    const uint32_t count = in.U8();
    if (!(sub & 16) && !haveForeground_) return error = "subrectangles without a foreground", false;
    for (uint32_t n = 0; n < count; ++n) {
        const uint8_t* pixel = foreground_.data();
        if (sub & 16) pixel = in.Take(bpp_);
        const uint32_t xy = in.U8(), wh = in.U8();
        if (!in.ok) return error = "truncated tile subrectangle", false;
        // Position and size are packed in nibbles, the size less one so that 1 to 16 fits. For
        // example xy 0x31 and wh 0x20 mean x 3, y 1, width 3, height 1.
        const int sx = int(xy >> 4), sy = int(xy & 15), sw = int(wh >> 4) + 1, sh = int(wh & 15) + 1;
        if (!Inside(sx, sy, sw, sh, tw, th)) return error = "tile subrectangle outside its tile", false;
        Fill(x + sx, y + sy, sw, sh, pixel);
    }
    if (sub & 16) haveForeground_ = false;  // the foreground is unknown after coloured ones
    return true;
}

// When true, a Tight pixel takes 3 bytes on the wire instead of 4. DecodeTight and TightPixel must
// agree on this, so both ask here.
bool ReferenceDecoder::Packed() const {
    return format_.bitsPerPixel == 32 && format_.depth == 24 && format_.redMax == 255 &&
           format_.greenMax == 255 && format_.blueMax == 255;
}

namespace {

// Bytes 12 34 (hex) load as 0x1234 when big-endian and as 0x3412 otherwise.
uint32_t LoadPixel(const uint8_t* p, const PixelFormat& f) {
    uint32_t v = 0;
    const int bpp = f.bitsPerPixel / 8;
    for (int i = 0; i < bpp; ++i) v |= uint32_t(p[i]) << (f.bigEndian ? 8 * (bpp - 1 - i) : 8 * i);
    return v;
}

// The inverse of LoadPixel for the same format.
void StorePixel(uint32_t v, uint8_t* p, const PixelFormat& f) {
    const int bpp = f.bitsPerPixel / 8;
    for (int i = 0; i < bpp; ++i) p[i] = uint8_t(v >> (f.bigEndian ? 8 * (bpp - 1 - i) : 8 * i));
}

}  // namespace

// Packed pixels arrive as red, green, blue whatever the format's shifts are. With shifts 16, 8 and
// 0, wire bytes 10 20 30 (hex) become 0x102030, stored little-endian as 30 20 10 00.
void ReferenceDecoder::TightPixel(const uint8_t* wire, uint8_t* out) const {
    if (!Packed()) {
        std::memcpy(out, wire, bpp_);
        return;
    }
    StorePixel(uint32_t(wire[0]) << format_.redShift | uint32_t(wire[1]) << format_.greenShift |
                   uint32_t(wire[2]) << format_.blueShift,
               out, format_);
}

bool ReferenceDecoder::DecodeTight(Reader& in, int x, int y, int w, int h, std::string& error) {
    // TightPixel and StorePixel write as many bytes as the format says into buffers of bpp_ bytes,
    // so the two sizes have to match.
    if (format_.bitsPerPixel / 8 != bpp_) return error = "Tight needs the pixel format", false;
    const int wireBpp = Packed() ? 3 : bpp_;
    const uint32_t control = in.U8();
    if (!in.ok) return error = "truncated Tight control", false;
    // The low four bits drop streams before anything else is read, even for a fill. A dropped
    // stream is created afresh when it is next used.
    for (int s = 0; s < 4; ++s)
        if (control & (1u << s)) tight_[s].reset();  // stream reset
    // The high nibble selects the kind. Control 0x51 resets stream 0 and gives kind 5: stream 1,
    // with a filter byte following.
    const uint32_t kind = control >> 4;
    std::vector<uint8_t> pixel(bpp_);
    if (kind == 8) {  // fill
        const uint8_t* p = in.Take(wireBpp);
        if (!p) return error = "truncated fill", false;
        TightPixel(p, pixel.data());
        Fill(x, y, w, h, pixel.data());
        return true;
    }
    if (kind == 9) return error = "JPEG is not decoded here", false;
    if (kind > 7) return error = "bad Tight control", false;
    const int stream = int(kind & 3);
    int filter = 0;
    // Without this bit no filter byte is sent and filter 0, plain pixels, applies.
    if (kind & 4) filter = int(in.U8());
    std::vector<uint8_t> palette;  // pixels of the format
    int colours = 0;
    size_t length = size_t(w) * h * wireBpp;
    if (filter == 1) {
        // Sent less one, so a byte of 255 means 256 colours.
        colours = int(in.U8()) + 1;
        if (colours < 2) return error = "palette of one colour", false;
        palette.resize(size_t(colours) * bpp_);
        for (int i = 0; i < colours; ++i) {
            const uint8_t* p = in.Take(wireBpp);
            if (!p) return error = "truncated palette", false;
            TightPixel(p, &palette[size_t(i) * bpp_]);
        }
        // Two colours take one bit per pixel with each row padded to a byte, more take one byte
        // per pixel. A 10 by 3 rectangle needs 6 bytes with two colours and 30 with more.
        length = colours == 2 ? size_t(h) * ((w + 7) / 8) : size_t(w) * h;
    } else if (filter != 0 && filter != 2) {
        return error = "unknown Tight filter", false;
    }
    if (!in.ok) return error = "truncated Tight header", false;
    std::vector<uint8_t> data;
    // Data this short comes uncompressed and without a length field. The test uses the length
    // after filtering, so the 6-byte bitmap above counts as short.
    if (length < 12) {
        const uint8_t* p = in.Take(length);
        if (!p) return error = "truncated short Tight data", false;
        data.assign(p, p + length);
    } else {
        size_t compressed = 0;
        // Seven bits per byte, lowest first, while the top bit says that more follow; the third
        // byte gives all eight. For example 0x90 0x4E is 16 + 78 * 128 = 10,000.
        for (int i = 0, shift = 0; i < 3; ++i, shift += 7) {
            const uint32_t b = in.U8();
            compressed |= size_t(i == 2 ? b : (b & 0x7F)) << shift;
            if (i < 2 && !(b & 0x80)) break;
        }
        const uint8_t* p = in.Take(compressed);
        if (!p) return error = "truncated Tight data", false;
        if (!tight_[stream]) tight_[stream] = std::make_unique<Inflater>();
        // The exact length matters because the loops below index `data` without further checks.
        if (!tight_[stream]->Inflate(p, compressed, data, length) || data.size() != length)
            return error = "Tight data does not inflate to its length", false;
    }
    // Paints palette and plain pixels. Filter 2 matches no branch here and is painted by the block
    // after the loop.
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (filter == 1 && colours == 2) {
                // The leftmost pixel is the highest bit: pixel 9 is bit 0x40 of the row's second
                // byte. A set bit picks the second palette entry.
                const bool set = data[size_t(j) * ((w + 7) / 8) + size_t(i / 8)] & (0x80 >> (i % 8));
                Fill(x + i, y + j, 1, 1, &palette[set ? bpp_ : 0]);
            } else if (filter == 1) {
                const int index = data[size_t(j) * w + i];
                // An index byte can reach 255 while the palette may be shorter.
                if (index >= colours) return error = "palette index out of range", false;
                Fill(x + i, y + j, 1, 1, &palette[size_t(index) * bpp_]);
            } else if (filter == 0) {
                TightPixel(&data[(size_t(j) * w + i) * wireBpp], pixel.data());
                Fill(x + i, y + j, 1, 1, pixel.data());
            }
        }
    }
    if (filter == 2) {  // gradient: each component predicted from left, above and above-left
        const int shift[3] = {format_.redShift, format_.greenShift, format_.blueShift};
        const int max[3] = {Packed() ? 255 : format_.redMax, Packed() ? 255 : format_.greenMax,
                            Packed() ? 255 : format_.blueMax};
        // Components of the row above and of this row, three per pixel. The zeros serve as the row
        // above the first one.
        std::vector<int> previous(size_t(w) * 3, 0), current(size_t(w) * 3, 0);
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const uint8_t* d = &data[(size_t(j) * w + i) * wireBpp];
                const uint32_t diffPixel = Packed() ? 0 : LoadPixel(d, format_);
                uint32_t value = 0;
                for (int c = 0; c < 3; ++c) {
                    const int left = i ? current[size_t(i - 1) * 3 + c] : 0;
                    const int up = previous[size_t(i) * 3 + c];
                    const int upLeft = i ? previous[size_t(i - 1) * 3 + c] : 0;
                    // With left 200, up 100 and above-left 20 the sum 280 is clamped to 255; a
                    // difference of 3 then gives 258, which the mask below wraps to 2.
                    const int prediction = std::clamp(left + up - upLeft, 0, max[c]);
                    // Packed data carries one difference per byte in red, green, blue order;
                    // otherwise the three are cut out of a whole pixel by the format's shifts.
                    const int diff = Packed() ? d[c] : int(diffPixel >> shift[c] & uint32_t(max[c]));
                    // The mask acts as a modulo because the maximum is taken to be a power of two
                    // less one.
                    const int v = (prediction + diff) & max[c];
                    current[size_t(i) * 3 + c] = v;
                    value |= uint32_t(v) << shift[c];
                }
                StorePixel(value, pixel.data(), format_);
                Fill(x + i, y + j, 1, 1, pixel.data());
            }
            // The finished row becomes the row above. The old values left in `current` do no harm,
            // since each entry is written before it is read.
            previous.swap(current);
        }
    }
    return true;
}
