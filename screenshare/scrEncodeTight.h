#pragma once
// RFB encoding 7 (Tight): the rectangle cut into sub-rectangles of bounded size, large single-colour
// areas sent as fills (with LastRect), and each sub-rectangle sent as a fill, a two-colour bitmap,
// palette indices, full colour, gradient-filtered full colour or JPEG, on four zlib streams that live as
// long as the viewer connection.
#include <cstdint>
#include <vector>

#include "DeflateStream.h"
#include "TightPalette.h"
#include "scrEncoder.h"

class scrEncodeTight : public scrEncoder {
public:
    static constexpr int32_t kEncoding = 7;
    static constexpr int kLastRectMinimum =
        4096;  // rectangles from this size on are searched for solid areas

    // One row of the tuning table, chosen by the compression level (A..K) or the quality level (L..N).
    struct Parameters {
        int maxRectSize;           // A
        int maxRectWidth;          // B
        int monoMinRectSize;       // C
        int gradientMinRectSize;   // D
        int indexedZlibLevel;      // E
        int monoZlibLevel;         // F
        int rawZlibLevel;          // G
        int gradientZlibLevel;     // H
        int gradientThreshold;     // I
        int gradientThreshold24;   // J
        int indexedColourDivisor;  // K
        int jpegQuality;           // L
        int jpegThreshold;         // M
        int jpegThreshold24;       // N
    };
    static const Parameters kParameters[10];

    // Control bytes of a sub-rectangle.
    enum : uint8_t {
        kFullColour = 0x00,
        kMonoStream = 0x50,
        kIndexedStream = 0x60,
        kGradientStream = 0x70,
        kFill = 0x80,
        kJpeg = 0x90,
        kFilterPalette = 1,
        kFilterGradient = 2,
    };

    const char* EncodingLabel() const override { return "Tight"; }
    // One sub-rectangle at most is held in the output buffer, so the size does not depend on w and h.
    size_t WorstCaseSize(int width, int height) override;
    // 0 when LastRect is on and the rectangle is large enough to be searched for solid areas.
    int RectangleCount(const ScrRect& rect) override;
    // Every piece but the last is queued on the socket. Without a socket the pieces are collected and end
    // up one after another in `dest` (EncodeRectInto).
    size_t EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest, size_t destSize,
                            const ScrRect& rect) override;
    // All pieces in `dest`; when they do not fit the streams have moved on and the encoder is broken.
    size_t EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) override;

    // Writes the Tight compact length (1 to 3 bytes); answers how many.
    static size_t PutCompactLength(uint8_t* out, size_t length);

private:
    struct Task {
        ScrRect rect;
        bool fill = false;
    };

    // Hands a finished piece on: to the socket, or to the collection without one.
    void Emit(const uint8_t* data, size_t length);
    // Solid-area search with an explicit list of pending parts (bounded stack on any screen).
    size_t EncodeWithSolidAreas(const ScrRect& rect);
    // One searched part: its upper bands, then either the parts around a solid area (pushed) or itself.
    size_t SearchSolidArea(const ScrRect& rect, std::vector<Task>& tasks);
    bool SameColour(int x, int y, int w, int h, uint32_t colour) const;
    uint32_t LocalPixel(int x, int y) const;
    ScrRect BestSolidArea(int x, int y, int w, int h, uint32_t colour) const;
    void ExtendSolidArea(const ScrRect& within, ScrRect& area, uint32_t colour) const;
    void SendSolidArea(const ScrRect& area);

    size_t Split(const ScrRect& rect);
    size_t EncodeSubrect(const ScrRect& rect);

    template <typename Pixel>
    void AnalysePalette(int count);
    bool Smooth(int w, int h) const;
    template <typename Pixel>
    unsigned SmoothError(int w, int h) const;
    unsigned SmoothError24(int w, int h) const;

    long SendFill();
    long SendMono(int w, int h);
    long SendIndexed(int w, int h);
    long SendFullColour(int w, int h);
    long SendGradient(int w, int h);
    long SendJpeg(int w, int h, int quality);
    long Compress(int stream, size_t length, int level, int strategy);

    // Client pixel value (bytes as stored in the work buffer) <-> value in the client's byte order.
    uint32_t ClientValue(uint32_t stored) const;
    uint32_t StoredValue(uint32_t value) const;
    // The pixel as it goes on the wire inside Tight data: 3 bytes R, G, B when packing, else as stored.
    size_t PutPixel(uint8_t* out, uint32_t stored) const;
    size_t PackedPixelSize() const { return pack24_ ? 3 : size_t(translator_.OutBytesPerPixel()); }
    void PackTo24(int count);
    template <typename Pixel>
    void FilterGradient(int w, int h);
    void FilterGradient24(int w, int h);
    void JpegRow(int y, uint8_t* rgb) const;

    const Parameters& Conf() const { return kParameters[compressLevel_]; }

    // Working state of one EncodeRectQueued call.
    const uint8_t* frame_ = nullptr;
    ScrSocket* socket_ = nullptr;
    uint8_t* dest_ = nullptr;
    size_t destSize_ = 0;
    int jpegWidth_ = 0;
    std::vector<uint8_t> collected_;

    int colours_ = 0;
    int maxColours_ = 0;
    uint32_t monoBackground_ = 0;
    uint32_t monoForeground_ = 0;
    TightPalette palette_;
    DeflateStream streams_[4] = {DeflateStream{"scrEncodeTight"}, DeflateStream{"scrEncodeTight"},
                                 DeflateStream{"scrEncodeTight"}, DeflateStream{"scrEncodeTight"}};
    uint8_t header_[1044] = {};
    size_t headerBytes_ = 0;
    std::vector<uint8_t> work_;
    std::vector<int> previousRow_;
    std::vector<uint8_t> jpegRow_;
    bool pack24_ = false;
};
