// The forms of one Tight sub-rectangle: palette analysis, smoothness, fill, mono, indexed, full colour,
// gradient and JPEG.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "PixelFormat.h"
#include "TightJpeg.h"
#include "scrEncodeTight.h"

namespace {

constexpr int kJpegMinArea = 4096;
constexpr int kSmoothSubrow = 7;  // pixels compared to their left neighbour along each diagonal step
constexpr int kJpegPaletteColours = 96;
constexpr size_t kGradientRowPixels = 2048;
constexpr unsigned kNotSmooth = ~0u;  // the error of a picture the histogram rules out

uint32_t Swap(uint32_t v, int bpp) {
    if (bpp == 2) return uint32_t(__builtin_bswap16(uint16_t(v)));
    if (bpp == 4) return __builtin_bswap32(v);
    return v;
}

}  // namespace

// Turns a pixel of work_, read as a host integer, into a number the client's shifts and masks
// apply to. When the byte orders differ, a 16-bit 0x1234 becomes 0x3412.
uint32_t scrEncodeTight::ClientValue(uint32_t stored) const {
    const PixelFormat& client = translator_.TranslatedFormat();
    return MatchesHostByteOrder(client) ? stored : Swap(stored, client.bitsPerPixel / 8);
}

// The swap is its own inverse, so the same call leads back to the client's byte order.
uint32_t scrEncodeTight::StoredValue(uint32_t value) const {
    return ClientValue(value);
}

// Returns the bytes written, which callers add to their position. With pack24_ that is three, in
// red, green, blue order whatever the client's shifts; otherwise the stored bytes go out
// unchanged.
size_t scrEncodeTight::PutPixel(uint8_t* out, uint32_t stored) const {
    if (pack24_) {
        const PixelFormat& client = translator_.TranslatedFormat();
        const uint32_t v = ClientValue(stored);
        out[0] = uint8_t(v >> client.redShift);
        out[1] = uint8_t(v >> client.greenShift);
        out[2] = uint8_t(v >> client.blueShift);
        return 3;
    }
    const size_t bpp = size_t(translator_.OutBytesPerPixel());
    std::memcpy(out, &stored, bpp);
    return bpp;
}

// Picks one form and returns the size of its body in dest_, or 0 once the connection is broken.
// The Send methods append to header_ and take their pixels from work_, several rewriting it in
// place, so the palette and smoothness tests must run first.
size_t scrEncodeTight::EncodeSubrect(const ScrRect& rect) {
    const Parameters& conf = Conf();
    const int w = rect.Width(), h = rect.Height(), count = w * h;
    WriteHeader(header_, rect, kEncoding);
    headerBytes_ = kHeaderSize;
    ConvertPixels(frame_, work_.data(), rect);

    // The palette limit grows with the area: with a divisor of 32, 320 pixels allow 10 colours.
    // Where that gives less than two, mono is still allowed from monoMinRectSize pixels on.
    maxColours_ = count / conf.indexedColourDivisor;
    if (maxColours_ < 2 && count >= conf.monoMinRectSize) maxColours_ = 2;
    switch (translator_.OutBytesPerPixel()) {
        case 1:
            AnalysePalette<uint8_t>(count);
            break;
        case 2:
            AnalysePalette<uint16_t>(count);
            break;
        default:
            AnalysePalette<uint32_t>(count);
            break;
    }
    const int jpegQuality = qualityLevel_ >= 0 ? kParameters[qualityLevel_].jpegQuality : -1;
    long result;
    if (colours_ == 0) {
        if (Smooth(w, h))
            result = jpegQuality >= 0 ? SendJpeg(w, h, jpegQuality) : SendGradient(w, h);
        else
            result = SendFullColour(w, h);
    } else if (colours_ == 1) {
        result = SendFill();
    } else if (colours_ == 2) {
        // Even a palette that fits gives way to JPEG at 97 or more colours, if the quality level
        // is 0 to 3 and the area is smooth.
        result = SendMono(w, h);
    } else if (colours_ > kJpegPaletteColours && qualityLevel_ >= 0 && qualityLevel_ <= 3 && Smooth(w, h)) {
        result = SendJpeg(w, h, jpegQuality);
    } else {
        result = SendIndexed(w, h);
    }
    // Tested before the sign of the result, so that a broken connection does not lead to a raw
    // rectangle.
    if (Broken()) return 0;
    // Raw starts again from frame_, since work_ may already hold filtered data; the control bytes
    // in header_ are not emitted.
    if (result < 0) return EncodeRaw(frame_, dest_, destSize_, rect);
    Emit(header_, headerBytes_);
    stats_.overhead += kHeaderSize;
    stats_.data += RawSize(rect);
    stats_.encoded += headerBytes_ + size_t(result) - kHeaderSize;
    stats_.sent += headerBytes_ + size_t(result);
    return size_t(result);
}

// Sets colours_ to 1 for a solid area, 2 for mono, the palette size for more, or 0 when there are
// too many. It reads data[0] at once, so count must be at least 1. The palette is built only once
// a third colour turns up.
template <typename Pixel>
void scrEncodeTight::AnalysePalette(int count) {
    const Pixel* data = reinterpret_cast<const Pixel*>(work_.data());
    const Pixel c0 = data[0];
    int i = 1;
    while (i < count && data[i] == c0) ++i;
    if (i >= count) {
        colours_ = 1;
        return;
    }
    if (maxColours_ < 2) {
        colours_ = 0;
        return;
    }
    int n0 = i, n1 = 0;
    const Pixel c1 = data[i];
    for (++i; i < count; ++i) {
        if (data[i] == c0)
            ++n0;
        else if (data[i] == c1)
            ++n1;
        else
            break;
    }
    if (i >= count) {
        // The colour counted more often becomes the background, which SendMono writes as 0 bits.
        monoBackground_ = n0 > n1 ? c0 : c1;
        monoForeground_ = n0 > n1 ? c1 : c0;
        colours_ = 2;
        return;
    }
    colours_ = 0;
    if constexpr (sizeof(Pixel) == 1) {
        return;  // 8-bit viewers get no palette beyond two colours
    } else {
        constexpr int bpp = int(sizeof(Pixel));
        palette_.Reset(maxColours_);
        palette_.Insert(c0, n0, bpp);
        palette_.Insert(c1, n1, bpp);
        Pixel run = data[i];
        int runLength = 1;
        for (++i; i < count; ++i) {
            if (data[i] == run) {
                ++runLength;
                continue;
            }
            if (!palette_.Insert(run, runLength, bpp)) return;
            run = data[i];
            runLength = 1;
        }
        if (!palette_.Insert(run, runLength, bpp)) return;
        colours_ = palette_.Size();
    }
}

// Judges whether the area suits JPEG or the gradient filter: with a quality level JPEG's limits
// apply, without one the gradient's. A width under 8 is refused because each sample needs a pixel
// and the seven to its right.
bool scrEncodeTight::Smooth(int w, int h) const {
    if (translator_.LocalFormat().bitsPerPixel == 8 || translator_.OutBytesPerPixel() == 1 || w < 8 || h < 8)
        return false;
    const Parameters& conf = Conf();
    if (qualityLevel_ != -1) {
        if (w * h < kJpegMinArea) return false;
    } else if (w * h < conf.gradientMinRectSize) {
        return false;
    }
    const Parameters* quality = qualityLevel_ >= 0 ? &kParameters[qualityLevel_] : nullptr;
    if (pack24_) {
        const unsigned error = SmoothError24(w, h);
        return error < unsigned(quality ? quality->jpegThreshold24 : conf.gradientThreshold24);
    }
    const unsigned error =
        translator_.OutBytesPerPixel() == 2 ? SmoothError<uint16_t>(w, h) : SmoothError<uint32_t>(w, h);
    return error < unsigned(quality ? quality->jpegThreshold : conf.gradientThreshold);
}

namespace {

// Walks the diagonals of a w × h area: for every step, `step`(x, y) of its first pixel.
template <typename Step>
unsigned long WalkDiagonals(int w, int h, Step&& step) {
    unsigned long count = 0;
    int x = 0, y = 0;
    while (y < h && x < w) {
        // The width bound leaves room for the seven neighbours: the last starting column is w - 8,
        // so the reads end at w - 1.
        for (int d = 0; d < h - y && d < w - x - kSmoothSubrow; ++d) {
            step(x + d, y + d);
            count += kSmoothSubrow;
        }
        // The next diagonal starts further along the longer side. For 20 by 8, x = 0 gives 8 steps
        // and x = 8 gives 5, while x = 16 has no room, so count is 13 * 7 = 91.
        if (w > h) {
            x += h;
            y = 0;
        } else {
            x = 0;
            y += w;
        }
    }
    return count;
}

// The average squared difference from a histogram, or kNotSmooth when the histogram shows a picture
// that is not smooth (no threshold lets that value through).
unsigned AverageError(const unsigned long* stats, unsigned long samples) {
    unsigned long long sum = 0;
    // In a smooth picture, larger differences are rarer. So each of 1 to 7 must occur, and at most
    // twice as often as the one below it: 100 ones and 250 twos are rejected.
    for (int c = 1; c < 8; ++c) {
        sum += (unsigned long long)stats[c] * unsigned(c * c);
        if (stats[c] == 0 || stats[c] > stats[c - 1] * 2) return kNotSmooth;
    }
    for (int c = 8; c < 256; ++c) sum += (unsigned long long)stats[c] * unsigned(c * c);
    if (samples <= stats[0]) return kNotSmooth;
    // Equal neighbours are left out of the average, so flat parts do not hide strong steps
    // elsewhere. The cap comes before the narrowing.
    return unsigned(std::min<unsigned long long>(sum / (samples - stats[0]), kNotSmooth));
}

}  // namespace

unsigned scrEncodeTight::SmoothError24(int w, int h) const {
    unsigned long stats[256] = {};
    // A big-endian client's pixel has its unused byte first, so the colour bytes start one further
    // on.
    const int offset = translator_.TranslatedFormat().bigEndian ? 1 : 0;
    const uint8_t* buf = work_.data();
    const unsigned long count = WalkDiagonals(w, h, [&](int x, int y) {
        const uint8_t* p = buf + (size_t(y) * w + x) * 4 + offset;
        int left[3] = {p[0], p[1], p[2]};
        for (int dx = 1; dx <= kSmoothSubrow; ++dx) {
            for (int c = 0; c < 3; ++c) {
                const int v = p[dx * 4 + c];
                ++stats[std::abs(v - left[c])];
                left[c] = v;
            }
        }
    });
    // stats[0] counts channels but count is in pixels, so 33 instead of 100 gives roughly a
    // percentage: an entirely flat area yields 99.
    if (count == 0 || stats[0] * 33 / count >= 95) return kNotSmooth;
    return AverageError(stats, count * 3);
}

// Takes the channels out through the client's shifts and masks. Their three differences add up to
// one sample per pixel, so AverageError gets count, not count * 3.
template <typename Pixel>
unsigned scrEncodeTight::SmoothError(int w, int h) const {
    const PixelFormat& client = translator_.TranslatedFormat();
    unsigned long stats[256] = {};
    const Pixel* buf = reinterpret_cast<const Pixel*>(work_.data());
    const int shift[3] = {client.redShift, client.greenShift, client.blueShift};
    const int max[3] = {client.redMax, client.greenMax, client.blueMax};
    const unsigned long count = WalkDiagonals(w, h, [&](int x, int y) {
        const Pixel* p = buf + size_t(y) * w + x;
        int left[3];
        uint32_t v = ClientValue(p[0]);
        for (int c = 0; c < 3; ++c) left[c] = int(v >> shift[c]) & max[c];
        for (int dx = 1; dx <= kSmoothSubrow; ++dx) {
            v = ClientValue(p[dx]);
            int diff = 0;
            for (int c = 0; c < 3; ++c) {
                const int here = int(v >> shift[c]) & max[c];
                diff += std::abs(here - left[c]);
                left[c] = here;
            }
            ++stats[std::min(diff, 255)];
        }
    });
    if (count == 0 || (stats[0] + stats[1]) * 100 / count >= 90) return kNotSmooth;
    return AverageError(stats, count);
}

long scrEncodeTight::SendFill() {
    header_[headerBytes_++] = kFill;
    uint32_t stored = 0;
    std::memcpy(&stored, work_.data(), size_t(translator_.OutBytesPerPixel()));
    return long(PutPixel(dest_, stored));
}

// Sends one bit per pixel. The background goes first in the header because a 0 bit refers to the
// first colour.
long scrEncodeTight::SendMono(int w, int h) {
    header_[headerBytes_++] = kMonoStream;
    header_[headerBytes_++] = kFilterPalette;
    header_[headerBytes_++] = 1;
    headerBytes_ += PutPixel(header_ + headerBytes_, monoBackground_);
    headerBytes_ += PutPixel(header_ + headerBytes_, monoForeground_);
    // In place: each bitmap row is shorter than the pixel row it comes from.
    const size_t bpp = size_t(translator_.OutBytesPerPixel());
    uint8_t* out = work_.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = work_.data() + size_t(y) * w * bpp;
        // Each row starts on a new byte: 10 pixels take two bytes, the second using just its top
        // two bits.
        for (int x = 0; x < w; x += 8) {
            uint8_t bits = 0;
            for (int b = 0; b < 8 && x + b < w; ++b) {
                uint32_t v = 0;
                std::memcpy(&v, row + size_t(x + b) * bpp, bpp);
                if (v != monoBackground_) bits |= uint8_t(0x80 >> b);
            }
            *out++ = bits;
        }
    }
    return Compress(1, size_t(h) * size_t((w + 7) / 8), Conf().monoZlibLevel, Z_DEFAULT_STRATEGY);
}

long scrEncodeTight::SendIndexed(int w, int h) {
    const int bpp = translator_.OutBytesPerPixel();
    // Returned before anything is added to header_; EncodeSubrect answers it with a raw rectangle.
    if (bpp == 1) return -1;
    header_[headerBytes_++] = kIndexedStream;
    header_[headerBytes_++] = kFilterPalette;
    header_[headerBytes_++] = uint8_t(colours_ - 1);
    for (int i = 0; i < colours_; ++i) headerBytes_ += PutPixel(header_ + headerBytes_, palette_.Value(i));
    const int count = w * h;
    uint8_t* out = work_.data();
    uint32_t run = 0;
    int index = -1;
    // In place: index i lands at byte i, while pixel i starts at byte 2i or 4i, so no unread pixel
    // is overwritten.
    for (int i = 0; i < count; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, work_.data() + size_t(i) * size_t(bpp), size_t(bpp));
        // A lookup is needed only where the colour changes. The -1 forces the first one, since the
        // initial run of 0 may be a real colour.
        if (index < 0 || v != run) {
            run = v;
            index = palette_.Lookup(v, bpp);
        }
        out[i] = uint8_t(index);
    }
    return Compress(2, size_t(count), Conf().indexedZlibLevel, Z_DEFAULT_STRATEGY);
}

// Needs 4-byte pixels and pack24_. The output never overtakes the input: pixel 2 is read from byte
// 8 and written at byte 6.
void scrEncodeTight::PackTo24(int count) {
    uint8_t* out = work_.data();
    for (int i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, work_.data() + size_t(i) * 4, 4);
        out += PutPixel(out, v);
    }
}

long scrEncodeTight::SendFullColour(int w, int h) {
    header_[headerBytes_++] = kFullColour;
    const int count = w * h;
    if (pack24_) PackTo24(count);
    return Compress(0, size_t(count) * PackedPixelSize(), Conf().rawZlibLevel, Z_DEFAULT_STRATEGY);
}

long scrEncodeTight::SendGradient(int w, int h) {
    if (translator_.OutBytesPerPixel() == 1) return SendFullColour(w, h);
    try {
        // Holds three ints per pixel for up to 2048 pixels, so w must not exceed that. Allocated
        // before the header is touched, so that full colour can still take over.
        if (previousRow_.size() < kGradientRowPixels * 3) previousRow_.assign(kGradientRowPixels * 3, 0);
    } catch (const std::bad_alloc&) {
        return SendFullColour(w, h);
    }
    header_[headerBytes_++] = kGradientStream;
    header_[headerBytes_++] = kFilterGradient;
    if (pack24_)
        FilterGradient24(w, h);
    else if (translator_.OutBytesPerPixel() == 2)
        FilterGradient<uint16_t>(w, h);
    else
        FilterGradient<uint32_t>(w, h);
    return Compress(3, size_t(w) * size_t(h) * PackedPixelSize(), Conf().gradientZlibLevel, Z_FILTERED);
}

// Stores each channel's distance from a prediction, left + above - upper left, clamped to a byte.
// With left 100, above 120 and upper left 110, the prediction is 110 and a value of 113 is stored
// as 3. A negative distance wraps: -3 becomes 253.
void scrEncodeTight::FilterGradient24(int w, int h) {
    const PixelFormat& client = translator_.TranslatedFormat();
    const int shift[3] = {client.redShift, client.greenShift, client.blueShift};
    // The row above the first counts as zero; values left by the previous rectangle would spoil
    // the predictions.
    std::fill(previousRow_.begin(), previousRow_.begin() + size_t(w) * 3, 0);
    uint8_t* out = work_.data();
    for (int y = 0; y < h; ++y) {
        int upper[3] = {0, 0, 0}, here[3] = {0, 0, 0};
        int* prev = previousRow_.data();
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            std::memcpy(&v, work_.data() + (size_t(y) * w + x) * 4, 4);
            v = ClientValue(v);
            for (int c = 0; c < 3; ++c) {
                // upper[c] still belongs to the previous column here, which makes it the upper
                // left. It must be saved before *prev replaces it, and *prev read before this
                // row's value overwrites it.
                const int upperLeft = upper[c], left = here[c];
                upper[c] = *prev;
                here[c] = int(v >> shift[c]) & 0xFF;
                *prev++ = here[c];
                const int prediction = std::clamp(left + upper[c] - upperLeft, 0, 0xFF);
                *out++ = uint8_t(here[c] - prediction);
            }
        }
    }
}

// The same prediction for other layouts, with each difference put back into its channel's bits.
// The pixels can be overwritten because here and previousRow_ carry the original values.
template <typename Pixel>
void scrEncodeTight::FilterGradient(int w, int h) {
    const PixelFormat& client = translator_.TranslatedFormat();
    const int shift[3] = {client.redShift, client.greenShift, client.blueShift};
    const int max[3] = {client.redMax, client.greenMax, client.blueMax};
    std::fill(previousRow_.begin(), previousRow_.begin() + size_t(w) * 3, 0);
    Pixel* buf = reinterpret_cast<Pixel*>(work_.data());
    for (int y = 0; y < h; ++y) {
        int upper[3] = {0, 0, 0}, here[3] = {0, 0, 0};
        int* prev = previousRow_.data();
        for (int x = 0; x < w; ++x) {
            Pixel* p = buf + size_t(y) * w + x;
            const uint32_t v = ClientValue(*p);
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c) {
                const int upperLeft = upper[c], left = here[c];
                upper[c] = *prev;
                here[c] = int(v >> shift[c]) & max[c];
                *prev++ = here[c];
                const int prediction = std::clamp(left + upper[c] - upperLeft, 0, max[c]);
                // The mask makes negative differences wrap within the channel: in 5 bits, 2 - 5
                // becomes 29, and adding 5 modulo 32 gives 2 again.
                out |= uint32_t((here[c] - prediction) & max[c]) << shift[c];
            }
            *p = Pixel(StoredValue(out));
        }
    }
}

void scrEncodeTight::JpegRow(int y, uint8_t* rgb) const {
    const PixelFormat& client = translator_.TranslatedFormat();
    const int bpp = client.bitsPerPixel / 8;
    const uint8_t* row = work_.data() + size_t(y) * size_t(jpegWidth_) * size_t(bpp);
    for (int x = 0; x < jpegWidth_; ++x) {
        uint32_t v = 0;
        std::memcpy(&v, row + size_t(x) * size_t(bpp), size_t(bpp));
        v = ClientValue(v);
        if (pack24_) {
            rgb[0] = uint8_t(v >> client.redShift);
            rgb[1] = uint8_t(v >> client.greenShift);
            rgb[2] = uint8_t(v >> client.blueShift);
        } else {
            // Scales the channel to the full byte range: a 5-bit 16 becomes 16 * 255 / 31 = 131.
            rgb[0] = uint8_t((v >> client.redShift & client.redMax) * 255 / client.redMax);
            rgb[1] = uint8_t((v >> client.greenShift & client.greenMax) * 255 / client.greenMax);
            rgb[2] = uint8_t((v >> client.blueShift & client.blueMax) * 255 / client.blueMax);
        }
        rgb += 3;
    }
}

long scrEncodeTight::SendJpeg(int w, int h, int quality) {
    const int screenBpp = translator_.LocalFormat().bitsPerPixel / 8;
    if (screenBpp == 1) return SendFullColour(w, h);
    try {
        if (jpegRow_.size() < size_t(w) * 3) jpegRow_.resize(size_t(w) * 3);
    } catch (const std::bad_alloc&) {
        return SendFullColour(w, h);
    }
    jpegWidth_ = w;
    const size_t capacity = std::min(size_t(w) * size_t(h) * size_t(screenBpp), destSize_);
    const size_t produced = TightJpeg::Compress(
        w, h, quality,
        [](void* self, int y, uint8_t* rgb) { static_cast<const scrEncodeTight*>(self)->JpegRow(y, rgb); },
        this, jpegRow_.data(), dest_, capacity);
    // Nothing has been added to header_ and work_ is unchanged, so full colour can start from here
    // and overwrite dest_.
    if (produced == 0) return SendFullColour(w, h);
    header_[headerBytes_++] = kJpeg;
    headerBytes_ += PutCompactLength(header_ + headerBytes_, produced);
    return long(produced);
}
