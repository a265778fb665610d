#include "PixelTranslator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ServerLog.h"

namespace {

constexpr const char* kModule = "scrEncoder";

template <typename T>
inline T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void Store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// out = table[in]
template <typename In, typename Out>
void TranslateByTable(const uint8_t* table, const PixelFormat&, const PixelFormat&, const uint8_t* source,
                      uint8_t* dest, size_t sourceStride, int width, int height) {
    for (int y = 0; y < height; ++y, source += sourceStride) {
        const uint8_t* in = source;
        for (int x = 0; x < width; ++x, in += sizeof(In), dest += sizeof(Out))
            Store<Out>(dest, Load<Out>(table + size_t(Load<In>(in)) * sizeof(Out)));
    }
}

// out = red[r] | green[g] | blue[b], the three tables one after the other.
template <typename In, typename Out>
void TranslateByComponents(const uint8_t* table, const PixelFormat& in, const PixelFormat&, const uint8_t* source,
                           uint8_t* dest, size_t sourceStride, int width, int height) {
    const uint8_t* red = table;
    const uint8_t* green = red + (size_t(in.redMax) + 1) * sizeof(Out);
    const uint8_t* blue = green + (size_t(in.greenMax) + 1) * sizeof(Out);
    for (int y = 0; y < height; ++y, source += sourceStride) {
        const uint8_t* p = source;
        for (int x = 0; x < width; ++x, p += sizeof(In), dest += sizeof(Out)) {
            uint32_t v = Load<In>(p);
            Out o = static_cast<Out>(Load<Out>(red + ((v >> in.redShift) & in.redMax) * sizeof(Out)) |
                                     Load<Out>(green + ((v >> in.greenShift) & in.greenMax) * sizeof(Out)) |
                                     Load<Out>(blue + ((v >> in.blueShift) & in.blueMax) * sizeof(Out)));
            Store<Out>(dest, o);
        }
    }
}

void CopyPixels(const uint8_t*, const PixelFormat&, const PixelFormat& out, const uint8_t* source, uint8_t* dest,
                size_t sourceStride, int width, int height) {
    const size_t rowBytes = size_t(width) * (out.bitsPerPixel / 8);
    for (int y = 0; y < height; ++y, source += sourceStride, dest += rowBytes) std::memcpy(dest, source, rowBytes);
}

int DepthIndex(int bitsPerPixel) { return bitsPerPixel == 8 ? 0 : bitsPerPixel == 16 ? 1 : 2; }

template <typename In>
constexpr std::array<PixelTranslator::TranslateFn, 3> kByTable = {
    TranslateByTable<In, uint8_t>, TranslateByTable<In, uint16_t>, TranslateByTable<In, uint32_t>};
template <typename In>
constexpr std::array<PixelTranslator::TranslateFn, 3> kByComponents = {
    TranslateByComponents<In, uint8_t>, TranslateByComponents<In, uint16_t>, TranslateByComponents<In, uint32_t>};

// Stores one table entry of the translated width, byte-reversed when the viewer's byte order is not the
// host's (the loops store host-order values).
void PutEntry(uint8_t* table, size_t index, const PixelFormat& out, uint32_t value) {
    const bool swap = !MatchesHostByteOrder(out);
    switch (out.bitsPerPixel) {
        case 8: table[index] = static_cast<uint8_t>(value); break;
        case 16: {
            uint16_t v = static_cast<uint16_t>(value);
            if (swap) v = static_cast<uint16_t>(v << 8 | v >> 8);
            Store<uint16_t>(table + index * 2, v);
            break;
        }
        default: Store<uint32_t>(table + index * 4, swap ? __builtin_bswap32(value) : value); break;
    }
}

uint32_t Scale(uint32_t value, uint32_t inMax, uint32_t outMax) {
    return static_cast<uint32_t>((uint64_t(value) * outMax + inMax / 2) / inMax);
}

bool SameFormat(const PixelFormat& a, const PixelFormat& b) {
    if (a.bitsPerPixel != b.bitsPerPixel || a.depth != b.depth || (a.trueColour != 0) != (b.trueColour != 0))
        return false;
    if (a.bitsPerPixel != 8 && (a.bigEndian != 0) != (b.bigEndian != 0)) return false;
    if (!a.trueColour) return true;
    return a.redMax == b.redMax && a.greenMax == b.greenMax && a.blueMax == b.blueMax && a.redShift == b.redShift &&
           a.greenShift == b.greenShift && a.blueShift == b.blueShift;
}

bool ShiftsUsable(const PixelFormat& f) {
    return !f.trueColour || (f.redShift < 32 && f.greenShift < 32 && f.blueShift < 32);
}

}  // namespace

bool PixelTranslator::UseLocalFormat(const PixelFormat& format, int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    local_ = format;
    bytesPerRow_ = size_t(width_) * (format.bitsPerPixel / 8);
    // A translation built for the previous screen format is rebuilt too, even for a viewer format that
    // gives no depth: its loop and table would read the new screen with the old pixel size.
    if (remote_.depth != 0 || translate_) return SetTranslateFunction();
    return true;
}

bool PixelTranslator::UseViewerFormat(const PixelFormat& format) {
    remote_ = format;
    return SetTranslateFunction();
}

bool PixelTranslator::AllocateTable(size_t bytes) {
    table_.clear();
    table_.shrink_to_fit();
    try {
        table_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        SCR_LOG(0, kModule, "failed to allocate translation table");
        return false;
    }
    return true;
}

bool PixelTranslator::SetTranslateFunction() {
    SCR_LOG(9, kModule, "SetTranslateFunction called");
    translated_ = remote_;
    // A refused format leaves no translation at all, so nothing is ever written in a format that the
    // output was not sized for.
    translate_ = nullptr;

    const int outBits = translated_.bitsPerPixel, inBits = local_.bitsPerPixel;
    if (outBits != 8 && outBits != 16 && outBits != 32) {
        SCR_LOG(0, kModule, "only 8, 16 or 32 bits supported remotely - %d requested", outBits);
        return false;
    }
    if (inBits != 8 && inBits != 16 && inBits != 32) {
        SCR_LOG(0, kModule, "only 8, 16 or 32 bits supported locally - %d in use", inBits);
        return false;
    }
    if (!remote_.trueColour && outBits != 8) {
        SCR_LOG(0, kModule, "only 8-bit palette format supported remotely");
        return false;
    }
    if (!local_.trueColour && inBits != 8) {
        SCR_LOG(0, kModule, "only 8-bit palette format supported locally");
        return false;
    }
    if (!ShiftsUsable(remote_) || !ShiftsUsable(local_) ||
        (local_.trueColour && (local_.redMax == 0 || local_.greenMax == 0 || local_.blueMax == 0))) {
        SCR_LOG(0, kModule, "unusable pixel format shifts or maxima");
        return false;
    }

    if (!remote_.trueColour) {
        if (!local_.trueColour) {
            SCR_LOG(9, kModule, "no encoding required - both 8-bit palettized");
            translate_ = CopyPixels;
            return true;
        }
        SCR_LOG(9, kModule, "local truecolour, remote palettized.  using BGR233 palette");
        translated_ = kBGR233;
    }
    const int out = DepthIndex(translated_.bitsPerPixel);

    if (!local_.trueColour) {
        SCR_LOG(9, kModule, "using 8-bit colourmap to truecolour translation");
        if (!BuildColourMapTable(translated_)) return false;
        translate_ = kByTable<uint8_t>[out];
        return true;
    }
    if (SameFormat(local_, translated_)) {
        SCR_LOG(9, kModule, "no translation required");
        translate_ = CopyPixels;
        return true;
    }
    if (inBits == 16) {
        SCR_LOG(9, kModule, "single LUT used");
        if (!AllocateTable((size_t(1) << 16) * (translated_.bitsPerPixel / 8))) return false;
        BuildWholePixelTable();
        translate_ = kByTable<uint16_t>[out];
        return true;
    }
    SCR_LOG(9, kModule, "triple LUT used");
    const size_t entries = size_t(local_.redMax) + local_.greenMax + local_.blueMax + 3;
    if (!AllocateTable(entries * (translated_.bitsPerPixel / 8))) return false;
    BuildComponentTables();
    translate_ = inBits == 8 ? kByComponents<uint8_t>[out] : kByComponents<uint32_t>[out];
    return true;
}

void PixelTranslator::BuildWholePixelTable() {
    const PixelFormat& in = local_;
    const PixelFormat& out = translated_;
    const uint32_t count = uint32_t(1) << in.bitsPerPixel;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = Scale((i >> in.redShift) & in.redMax, in.redMax, out.redMax) << out.redShift |
                     Scale((i >> in.greenShift) & in.greenMax, in.greenMax, out.greenMax) << out.greenShift |
                     Scale((i >> in.blueShift) & in.blueMax, in.blueMax, out.blueMax) << out.blueShift;
        PutEntry(table_.data(), i, out, v);
    }
}

void PixelTranslator::BuildComponentTables() {
    const PixelFormat& in = local_;
    const PixelFormat& out = translated_;
    size_t index = 0;
    const struct {
        uint32_t inMax, outMax, outShift;
    } parts[3] = {{in.redMax, out.redMax, out.redShift},
                  {in.greenMax, out.greenMax, out.greenShift},
                  {in.blueMax, out.blueMax, out.blueShift}};
    for (const auto& part : parts)
        for (uint32_t i = 0; i <= part.inMax; ++i) PutEntry(table_.data(), index++, out, Scale(i, part.inMax, part.outMax) << part.outShift);
}

bool PixelTranslator::BuildColourMapTable(const PixelFormat& out) {
    SCR_LOG(10, kModule, "rfbInitColourMapSingleTable called");
    if (!AllocateTable(256 * size_t(out.bitsPerPixel / 8))) return false;
    Palette palette{};
    if (!paletteSource_ || !paletteSource_(palette)) {
        // The table stays, all zeros: every pixel shows black until the palette can be read.
        SCR_LOG(0, kModule, "failed to get system palette, error=%d", -1);
        return true;
    }
    for (size_t i = 0; i < palette.size(); ++i) {
        uint32_t v = Scale(palette[i].red, 255, out.redMax) << out.redShift |
                     Scale(palette[i].green, 255, out.greenMax) << out.greenShift |
                     Scale(palette[i].blue, 255, out.blueMax) << out.blueShift;
        PutEntry(table_.data(), i, out, v);
    }
    SCR_LOG(10, kModule, "rfbInitColourMapSingleTable done");
    return true;
}

bool PixelTranslator::ViewerPaletteData(uint8_t* entries, int count) {
    SCR_LOG(9, kModule, "remote palette data requested");
    if (!local_.trueColour && !SetTranslateFunction()) return false;
    if (remote_.trueColour) return false;
    paletteData_.assign(256 * 4, 0);
    if (local_.trueColour) {
        SCR_LOG(9, kModule, "generating BGR233 palette data");
        for (uint32_t i = 0; i < 256; ++i) {
            paletteData_[i * 4 + 0] = static_cast<uint8_t>(((i >> kBGR233.blueShift) & kBGR233.blueMax) * 255 / kBGR233.blueMax);
            paletteData_[i * 4 + 1] = static_cast<uint8_t>(((i >> kBGR233.greenShift) & kBGR233.greenMax) * 255 / kBGR233.greenMax);
            paletteData_[i * 4 + 2] = static_cast<uint8_t>(((i >> kBGR233.redShift) & kBGR233.redMax) * 255 / kBGR233.redMax);
        }
    } else {
        SCR_LOG(9, kModule, "generating 8-bit palette data");
        Palette palette{};
        if (!paletteSource_ || !paletteSource_(palette)) {
            SCR_LOG(0, kModule, "failed to get system palette, error=%d", -1);
            paletteData_.clear();
        } else {
            for (size_t i = 0; i < palette.size(); ++i) {
                paletteData_[i * 4 + 0] = palette[i].blue;
                paletteData_[i * 4 + 1] = palette[i].green;
                paletteData_[i * 4 + 2] = palette[i].red;
            }
        }
    }
    if (paletteData_.empty()) {
        SCR_LOG(0, kModule, "failed to obtain colour map data!");
        return false;
    }
    const size_t n = std::min<size_t>(count < 0 ? 0 : size_t(count), 256);
    std::memcpy(entries, paletteData_.data(), n * 4);
    return true;
}

bool PixelTranslator::ConvertPixels(const uint8_t* frame, uint8_t* dest, const ScrRect& rect) const {
    if (!translate_ || !rect.InsideFrame(width_, height_)) return false;
    const uint8_t* first = frame + size_t(rect.top) * bytesPerRow_ + size_t(rect.left) * (local_.bitsPerPixel / 8);
    translate_(table_.data(), local_, translated_, first, dest, bytesPerRow_, rect.Width(), rect.Height());
    return true;
}
