#pragma once
// A viewer-side decoder of framebuffer-update rectangles (Raw, RRE, CoRRE, Hextile) written from the RFB
// protocol description, independent of the server's encoders. Pixels are kept as the bytes that came on
// the wire, so any pixel format can be checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ReferenceDecoder {
public:
    ReferenceDecoder(int width, int height, int bytesPerPixel);

    // Decodes one rectangle (header included) from `data`; answers the bytes it used, or 0 with `error`
    // set when the data is malformed, truncated or leaves the framebuffer.
    size_t DecodeRect(const uint8_t* data, size_t size, std::string& error);

    const uint8_t* Pixel(int x, int y) const { return frame_.data() + (size_t(y) * width_ + x) * bpp_; }
    int LastEncoding() const { return lastEncoding_; }

private:
    void Fill(int x, int y, int w, int h, const uint8_t* pixel);

    int width_, height_, bpp_;
    int lastEncoding_ = -1;
    std::vector<uint8_t> frame_;
};
