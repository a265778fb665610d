#pragma once
// A viewer-side decoder of framebuffer-update rectangles (Raw, RRE, CoRRE, Hextile, Zlib, ZlibHex and
// Tight without JPEG) written from the RFB protocol description, independent of the server's encoders. Pixels
// are kept as the bytes that came on the wire, so any pixel format can be checked. Like a viewer it keeps its
// inflate streams for the whole connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PixelFormat.h"

class ReferenceDecoder {
public:
    ReferenceDecoder(int width, int height, int bytesPerPixel);
    ~ReferenceDecoder();
    // The full pixel format, which Tight needs (packed 24-bit pixels, the gradient filter).
    void UseFormat(const PixelFormat& format) { format_ = format; }

    // Decodes one rectangle (header included) from `data`; answers the bytes it used, or 0 with `error`
    // set when the data is malformed, truncated or leaves the framebuffer.
    size_t DecodeRect(const uint8_t* data, size_t size, std::string& error);

    const uint8_t* Pixel(int x, int y) const { return frame_.data() + (size_t(y) * width_ + x) * bpp_; }
    int LastEncoding() const { return lastEncoding_; }

    // Subencodings seen in ZlibHex tiles so far, by value (for checking which cases a test reached).
    const std::vector<int>& ZlibHexSubencodings() const { return zlibHexSubencodings_; }

private:
    struct Inflater;
    struct Reader;
    void Fill(int x, int y, int w, int h, const uint8_t* pixel);
    // The Hextile tiles of a rectangle (ZlibHex when `zlib`), from `in`.
    bool DecodeTiles(Reader& in, int x, int y, int w, int h, bool zlib, std::string& error);
    // The rest of one Hextile tile after its subencoding byte.
    bool DecodeTileBody(Reader& in, uint32_t sub, int x, int y, int tw, int th, std::string& error);

    bool DecodeTight(Reader& in, int x, int y, int w, int h, std::string& error);
    // The bytes of one Tight pixel on the wire as a pixel of the format.
    void TightPixel(const uint8_t* wire, uint8_t* out) const;
    bool Packed() const;

    PixelFormat format_;
    std::unique_ptr<Inflater> zlib_, zlibHexRaw_, zlibHexTile_, tight_[4];
    std::vector<uint8_t> background_, foreground_;
    bool haveBackground_ = false, haveForeground_ = false;
    std::vector<int> zlibHexSubencodings_;

    int width_, height_, bpp_;
    int lastEncoding_ = -1;
    std::vector<uint8_t> frame_;
};
