#pragma once
// Translation of screen pixels into a viewer's pixel format: chooses a conversion loop and builds its
// lookup table for each pair of formats, and produces the colour map that palette viewers need.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "PixelFormat.h"
#include "ScrRect.h"

struct PaletteRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

class PixelTranslator {
public:
    using Palette = std::array<PaletteRgb, 256>;
    // Reads the screen's current palette (palette screens only); false when it cannot.
    using PaletteSource = std::function<bool(Palette&)>;
    // One conversion loop: local rows `sourceStride` bytes apart in, packed rows out.
    using TranslateFn = void (*)(const uint8_t* table, const PixelFormat& in, const PixelFormat& out,
                                 const uint8_t* source, uint8_t* dest, size_t sourceStride, int width,
                                 int height);

    // The screen's format and size. Rebuilds the translation when the viewer's format is known.
    bool UseLocalFormat(const PixelFormat& format, int width, int height);
    // The viewer's format; rebuilds the translation.
    bool UseViewerFormat(const PixelFormat& format);
    // Chooses the loop and builds its table; false (and no translation) for a format it cannot serve.
    bool SetTranslateFunction();
    // Copies `count` 4-byte colour-map entries (blue, green, red, 0) for a palette viewer; false when the
    // viewer is true colour or no colour map can be made.
    bool ViewerPaletteData(uint8_t* entries, int count);
    // Translates the pixels of `rect` (inside the screen) of a screen image into packed viewer pixels.
    bool ConvertPixels(const uint8_t* frame, uint8_t* dest, const ScrRect& rect) const;

    void SetPaletteSource(PaletteSource source) { paletteSource_ = std::move(source); }

    bool Ready() const { return translate_ != nullptr; }
    const PixelFormat& LocalFormat() const { return local_; }
    const PixelFormat& RemoteFormat() const { return remote_; }
    // What the loop writes: the viewer's format, or BGR233 for a palette viewer of a true-colour screen.
    const PixelFormat& TranslatedFormat() const { return translated_; }
    int OutBytesPerPixel() const { return translated_.bitsPerPixel / 8; }
    size_t BytesPerRow() const { return bytesPerRow_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    bool BuildColourMapTable(const PixelFormat& out);
    void BuildWholePixelTable();
    void BuildComponentTables();
    bool AllocateTable(size_t bytes);

    TranslateFn translate_ = nullptr;
    std::vector<uint8_t> table_;
    std::vector<uint8_t> paletteData_;
    PixelFormat local_;
    PixelFormat remote_;
    PixelFormat translated_;
    size_t bytesPerRow_ = 0;
    int width_ = 0;
    int height_ = 0;
    PaletteSource paletteSource_;
};
