/*
 * Converts rectangles of screen pixels into the format a viewer receives. UseLocalFormat and
 * UseViewerFormat store the two sides, and SetTranslateFunction checks the pair, fills table_
 * where a look-up is needed and leaves the matching loop in translate_. ConvertPixels then runs
 * that loop with the stored formats and table. translated_ is the format really written, which
 * differs from remote_ when a palette viewer watches a true-colour screen. A refused pair leaves
 * translate_ null, and ConvertPixels then writes nothing.
 */
#include "PixelTranslator.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ServerLog.h"

namespace {

constexpr const char* kModule = "scrEncoder";

// Copying the bytes avoids a misaligned or wrongly typed access, as pixel buffers are plain bytes
// and may start at any address.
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
    // The source jumps by the full screen row while dest simply runs on, so the translated rows
    // are packed without gaps.
    for (int y = 0; y < height; ++y, source += sourceStride) {
        const uint8_t* in = source;
        for (int x = 0; x < width; ++x, in += sizeof(In), dest += sizeof(Out))
            Store<Out>(dest, Load<Out>(table + size_t(Load<In>(in)) * sizeof(Out)));
    }
}

// out = red[r] | green[g] | blue[b], the three tables one after the other.
template <typename In, typename Out>
void TranslateByComponents(const uint8_t* table, const PixelFormat& in, const PixelFormat&,
                           const uint8_t* source, uint8_t* dest, size_t sourceStride, int width, int height) {
    const uint8_t* red = table;
    // Each table has one entry more than its maximum. With maxima 7, 7 and 3 and 2-byte entries,
    // green starts at byte 16 and blue at byte 32, the order in which BuildComponentTables fills
    // them.
    const uint8_t* green = red + (size_t(in.redMax) + 1) * sizeof(Out);
    const uint8_t* blue = green + (size_t(in.greenMax) + 1) * sizeof(Out);
    for (int y = 0; y < height; ++y, source += sourceStride) {
        const uint8_t* p = source;
        for (int x = 0; x < width; ++x, p += sizeof(In), dest += sizeof(Out)) {
            uint32_t v = Load<In>(p);
            // The entries are already shifted into place and in the viewer's byte order. Combining
            // them with OR still works after a byte swap, because the swap moves the bits of each
            // entry the same way.
            Out o = static_cast<Out>(Load<Out>(red + ((v >> in.redShift) & in.redMax) * sizeof(Out)) |
                                     Load<Out>(green + ((v >> in.greenShift) & in.greenMax) * sizeof(Out)) |
                                     Load<Out>(blue + ((v >> in.blueShift) & in.blueMax) * sizeof(Out)));
            Store<Out>(dest, o);
        }
    }
}

// A screen with 8-bit components (maxima of 255) into any true-colour viewer whose maxima fit in 8 bits:
// each component is scaled with the same rounding as the tables hold, (c * outMax + 127) / 255, computed
// as ((x + 1 + (x >> 8)) >> 8) (exact for x below 65,535), so the loop needs no look-up.
uint32_t ScaleFrom255(uint32_t c, uint32_t outMax) {
    // For c = 128 and outMax = 31, x is 4095 and the result is (4095 + 1 + 15) >> 8 = 16, the same
    // as 4095 / 255.
    const uint32_t x = c * outMax + 127;
    return (x + 1 + (x >> 8)) >> 8;
}

template <typename Out, bool Swap>
Out Finish(uint32_t o) {
    // The cast comes first, so the swap acts on the bytes of the final pixel only: 0x1234 becomes
    // 0x3412. An 8-bit pixel has nothing to swap.
    Out w = static_cast<Out>(o);
    if constexpr (Swap && sizeof(Out) == 2) w = static_cast<Out>(w << 8 | w >> 8);
    if constexpr (Swap && sizeof(Out) == 4) w = __builtin_bswap32(w);
    return w;
}

#if defined(__SSE2__)
// Eight pixels at once, each component in a 16-bit lane: the product c * outMax + 128 fits in 16 bits,
// and its high half after a multiply by 257 is exactly (c * outMax + 127) / 255 for every c and maximum
// up to 255. Shifts in 16-bit lanes drop the bits above 16, as the casts to 8- and 16-bit pixels do.
struct Scale888x8 {
    __m128i inShift[3], outShift[3], outMax[3];
    // Every maximum 255: the components only move.
    bool moveOnly;
    Scale888x8(const PixelFormat& in, const PixelFormat& out)
        : moveOnly(out.redMax == 255 && out.greenMax == 255 && out.blueMax == 255) {
        const uint32_t is[3] = {in.redShift, in.greenShift, in.blueShift};
        const uint32_t os[3] = {out.redShift, out.greenShift, out.blueShift};
        const uint32_t om[3] = {out.redMax, out.greenMax, out.blueMax};
        for (int c = 0; c < 3; ++c) {
            // The shift amounts are known only at run time, so they are kept in registers for the
            // shift instructions that take a variable count.
            inShift[c] = _mm_cvtsi32_si128(static_cast<int>(is[c]));
            outShift[c] = _mm_cvtsi32_si128(static_cast<int>(os[c]));
            outMax[c] = _mm_set1_epi16(static_cast<short>(om[c]));
        }
    }
    // The scaled component c of the eight pixels in a and b.
    __m128i Component(__m128i a, __m128i b, int c) const {
        const __m128i byte = _mm_set1_epi32(255);
        // The mask leaves at most 255 in each lane, so the signed pack cannot saturate. The pixels
        // of a land in the low four lanes and those of b in the high four.
        const __m128i comp = _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(a, inShift[c]), byte),
                                             _mm_and_si128(_mm_srl_epi32(b, inShift[c]), byte));
        // The largest sum is 255 * 255 + 128 = 65,153, which is why the multiply below must treat
        // the lanes as unsigned. For a component of 128 and a maximum of 31 the sum is 4096, and
        // 4096 * 257 >> 16 gives 16, as in ScaleFrom255.
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(comp, outMax[c]), _mm_set1_epi16(128));
        return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
    }
    // Eight 16-bit pixels (the low 16 bits of the full value).
    __m128i Pixels16(__m128i a, __m128i b) const {
        __m128i o = _mm_setzero_si128();
        // A shift count above 15 clears the lane, which matches the scalar loop, where such bits
        // are lost in the cast to the pixel type.
        for (int c = 0; c < 3; ++c) o = _mm_or_si128(o, _mm_sll_epi16(Component(a, b, c), outShift[c]));
        return o;
    }
    // Four 32-bit pixels whose components only move.
    __m128i Moved32(__m128i v) const {
        // Scaling from 255 to 255 returns the component unchanged, so the multiply and the detour
        // through 16-bit lanes can be left out.
        const __m128i byte = _mm_set1_epi32(255);
        __m128i o = _mm_setzero_si128();
        for (int c = 0; c < 3; ++c)
            o = _mm_or_si128(o,
                             _mm_sll_epi32(_mm_and_si128(_mm_srl_epi32(v, inShift[c]), byte), outShift[c]));
        return o;
    }
    // Eight 32-bit pixels, in two halves.
    void Pixels32(__m128i a, __m128i b, __m128i* lo, __m128i* hi) const {
        if (moveOnly) {
            *lo = Moved32(a);
            *hi = Moved32(b);
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        *lo = *hi = zero;
        for (int c = 0; c < 3; ++c) {
            // The scaled components are still in 16-bit lanes. Interleaving them with zero widens
            // them to 32 bits before the shift, so a component moved to bit 16 or higher is kept;
            // the low half gives the pixels of a, the high half those of b.
            const __m128i q = Component(a, b, c);
            *lo = _mm_or_si128(*lo, _mm_sll_epi32(_mm_unpacklo_epi16(q, zero), outShift[c]));
            *hi = _mm_or_si128(*hi, _mm_sll_epi32(_mm_unpackhi_epi16(q, zero), outShift[c]));
        }
    }
};

inline __m128i Swap32(__m128i o) {
    // The outer bytes move by plain shifts, while the inner ones need this mask to drop their
    // neighbours. For 0x11223344 the four parts are 0x44000000, 0x11, 0x00330000 and 0x2200,
    // together 0x44332211.
    const __m128i mid = _mm_set1_epi32(0x00FF0000);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(o, 24), _mm_srli_epi32(o, 24)),
                        _mm_or_si128(_mm_and_si128(_mm_slli_epi32(o, 8), mid),
                                     _mm_and_si128(_mm_srli_epi32(o, 8), _mm_srli_epi32(mid, 8))));
}

// Translates whole groups of pixels and returns how many are done, leaving the rest of the row to
// the caller. Stopping at the last full group keeps loads and stores inside the row. A width of 30
// returns 24 for 16-bit and 32-bit output, and 16 for 8-bit output.
template <typename Out, bool Swap>
int TranslateRow888Sse2(const Scale888x8& scale, const uint8_t* p, uint8_t* d, int width) {
    auto in = [p](int x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_t(x) * 4)); };
    int x = 0;
    if constexpr (sizeof(Out) == 4) {
        for (; x + 8 <= width; x += 8) {
            __m128i lo, hi;
            scale.Pixels32(in(x), in(x + 4), &lo, &hi);
            if constexpr (Swap) {
                lo = Swap32(lo);
                hi = Swap32(hi);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 4), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 4 + 16), hi);
        }
    } else if constexpr (sizeof(Out) == 2) {
        for (; x + 8 <= width; x += 8) {
            __m128i o = scale.Pixels16(in(x), in(x + 4));
            if constexpr (Swap) o = _mm_or_si128(_mm_slli_epi16(o, 8), _mm_srli_epi16(o, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(x) * 2), o);
        }
    } else {
        // The final pack saturates instead of truncating, so without this mask a lane above 255
        // would turn into 255 or 0 rather than keep its low byte.
        const __m128i low = _mm_set1_epi16(0xFF);
        for (; x + 16 <= width; x += 16) {
            const __m128i a = _mm_and_si128(scale.Pixels16(in(x), in(x + 4)), low);
            const __m128i b = _mm_and_si128(scale.Pixels16(in(x + 8), in(x + 12)), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(a, b));
        }
    }
    return x;
}
#endif

template <typename Out, bool Swap>
void TranslateFrom888(const uint8_t*, const PixelFormat& in, const PixelFormat& out, const uint8_t* source,
                      uint8_t* dest, size_t sourceStride, int width, int height) {
    const uint32_t rs = in.redShift, gs = in.greenShift, bs = in.blueShift;
    const uint32_t rm = out.redMax, gm = out.greenMax, bm = out.blueMax;
    const uint32_t ors = out.redShift, ogs = out.greenShift, obs = out.blueShift;
#if defined(__SSE2__)
    // Built once per call, since the shifts and maxima are the same for all rows.
    const Scale888x8 scale(in, out);
#endif
    for (int y = 0; y < height; ++y, source += sourceStride, dest += size_t(width) * sizeof(Out)) {
        int x = 0;
#if defined(__SSE2__)
        x = TranslateRow888Sse2<Out, Swap>(scale, source, dest, width);
#endif
        // Finishes the pixels that did not fill a group, or the whole row where SSE2 is not
        // available. Both ways must round alike, or the right edge of a rectangle would show
        // slightly different colours.
        for (; x < width; ++x) {
            const uint32_t v = Load<uint32_t>(source + size_t(x) * 4);
            const uint32_t o = ScaleFrom255((v >> rs) & 255, rm) << ors |
                               ScaleFrom255((v >> gs) & 255, gm) << ogs |
                               ScaleFrom255((v >> bs) & 255, bm) << obs;
            Store<Out>(dest + size_t(x) * sizeof(Out), Finish<Out, Swap>(o));
        }
    }
}

bool Is888Screen(const PixelFormat& in) {
    return in.trueColour && in.bitsPerPixel == 32 && in.redMax == 255 && in.greenMax == 255 &&
           in.blueMax == 255;
}

// Larger maxima would break the arithmetic of the direct loops: 255 * 1023 is 260,865, far beyond
// a 16-bit lane and beyond the range where ScaleFrom255 is exact.
bool FitsEightBits(const PixelFormat& out) {
    return out.trueColour && out.redMax <= 255 && out.greenMax <= 255 && out.blueMax <= 255;
}

void CopyPixels(const uint8_t*, const PixelFormat&, const PixelFormat& out, const uint8_t* source,
                uint8_t* dest, size_t sourceStride, int width, int height) {
    // The output pixel size serves for the source as well, because this loop is chosen only when
    // both sides have pixels of the same size.
    const size_t rowBytes = size_t(width) * (out.bitsPerPixel / 8);
    for (int y = 0; y < height; ++y, source += sourceStride, dest += rowBytes)
        std::memcpy(dest, source, rowBytes);
}

// Gives the position in the three-element loop arrays below, which must stay in the order 8, 16,
// 32 bits. The callers have already refused other sizes, so the last case means 32.
int DepthIndex(int bitsPerPixel) {
    return bitsPerPixel == 8 ? 0 : bitsPerPixel == 16 ? 1 : 2;
}

constexpr std::array<PixelTranslator::TranslateFn, 3> kFrom888 = {
    TranslateFrom888<uint8_t, false>, TranslateFrom888<uint16_t, false>, TranslateFrom888<uint32_t, false>};
constexpr std::array<PixelTranslator::TranslateFn, 3> kFrom888Swapped = {
    TranslateFrom888<uint8_t, true>, TranslateFrom888<uint16_t, true>, TranslateFrom888<uint32_t, true>};

template <typename In>
constexpr std::array<PixelTranslator::TranslateFn, 3> kByTable = {
    TranslateByTable<In, uint8_t>, TranslateByTable<In, uint16_t>, TranslateByTable<In, uint32_t>};
template <typename In>
constexpr std::array<PixelTranslator::TranslateFn, 3> kByComponents = {TranslateByComponents<In, uint8_t>,
                                                                       TranslateByComponents<In, uint16_t>,
                                                                       TranslateByComponents<In, uint32_t>};

// Stores one table entry of the translated width, byte-reversed when the viewer's byte order is not the
// host's (the loops store host-order values).
void PutEntry(uint8_t* table, size_t index, const PixelFormat& out, uint32_t value) {
    // At 8 bits the flag has no effect, as a single byte has no order.
    const bool swap = !MatchesHostByteOrder(out);
    switch (out.bitsPerPixel) {
        case 8:
            table[index] = static_cast<uint8_t>(value);
            break;
        case 16: {
            uint16_t v = static_cast<uint16_t>(value);
            if (swap) v = static_cast<uint16_t>(v << 8 | v >> 8);
            Store<uint16_t>(table + index * 2, v);
            break;
        }
        default:
            Store<uint32_t>(table + index * 4, swap ? __builtin_bswap32(value) : value);
            break;
    }
}

uint32_t Scale(uint32_t value, uint32_t inMax, uint32_t outMax) {
    // Adding half of inMax rounds to the nearest value: 16 of 31 scaled to 255 is (4080 + 15) / 31
    // = 132. Zero stays zero and inMax becomes exactly outMax. inMax must not be 0, which
    // SetTranslateFunction ensures for the screen's maxima.
    return static_cast<uint32_t>((uint64_t(value) * outMax + inMax / 2) / inMax);
}

// Decides whether pixels can be copied unchanged. Flags are compared as truth values, byte order
// counts only above 8 bits, and maxima and shifts count only for true colour. A different depth
// alone is enough to choose a translation.
bool SameFormat(const PixelFormat& a, const PixelFormat& b) {
    if (a.bitsPerPixel != b.bitsPerPixel || a.depth != b.depth || (a.trueColour != 0) != (b.trueColour != 0))
        return false;
    if (a.bitsPerPixel != 8 && (a.bigEndian != 0) != (b.bigEndian != 0)) return false;
    if (!a.trueColour) return true;
    return a.redMax == b.redMax && a.greenMax == b.greenMax && a.blueMax == b.blueMax &&
           a.redShift == b.redShift && a.greenShift == b.greenShift && a.blueShift == b.blueShift;
}

// Shifting a 32-bit value by 32 or more is undefined in C++, and a shift stored in a byte can
// reach 255. Palette formats pass because their shifts are not used by the loops or tables.
bool ShiftsUsable(const PixelFormat& f) {
    return !f.trueColour || (f.redShift < 32 && f.greenShift < 32 && f.blueShift < 32);
}

}  // namespace

bool PixelTranslator::UseLocalFormat(const PixelFormat& format, int width, int height) {
    // A negative size becomes 0 before the conversion to size_t below, which would otherwise turn
    // it into a huge row size.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    local_ = format;
    bytesPerRow_ = size_t(width_) * (format.bitsPerPixel / 8);
    // A translation built for the previous screen format is rebuilt too, even for a viewer format that
    // gives no depth: its loop and table would read the new screen with the old pixel size.
    if (remote_.depth != 0 || translate_) return SetTranslateFunction();
    // Nothing is built yet; the screen format is only stored, and UseViewerFormat chooses the loop
    // later.
    return true;
}

bool PixelTranslator::UseViewerFormat(const PixelFormat& format) {
    remote_ = format;
    return SetTranslateFunction();
}

bool PixelTranslator::AllocateTable(size_t bytes) {
    // The old table is given up before the new one is requested, so that both need not be in
    // memory together. The new one is filled with zeros, on which BuildColourMapTable relies when
    // no palette can be read.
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

// Rebuilds the whole translation from local_ and remote_. The checks come first because the tables
// and loops below depend on them. After that the order of the cases matters: palettes are settled
// before formats are compared, and a plain copy is preferred to any table. Each case sets
// translate_ only once its table is ready, so a failed allocation also leaves it null.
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
    // Screen maxima of 0 are refused because Scale divides by them. A viewer maximum of 0 is
    // harmless there, as it only makes that component 0.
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
        // From here on the viewer is treated as a true-colour one with 8 bits, and the cases below
        // apply unchanged. Its colours come out right once it has the matching palette from
        // ViewerPaletteData.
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
        // One entry for every possible 16-bit pixel: 65,536 entries, or 262,144 bytes when the
        // viewer takes 4 bytes per pixel.
        if (!AllocateTable((size_t(1) << 16) * (translated_.bitsPerPixel / 8))) return false;
        BuildWholePixelTable();
        translate_ = kByTable<uint16_t>[out];
        return true;
    }
    SCR_LOG(9, kModule, "triple LUT used");
    if (Is888Screen(local_) && FitsEightBits(translated_)) {
        // The component tables of this pair are computed in the loop instead of looked up.
        table_.clear();
        translate_ = MatchesHostByteOrder(translated_) || translated_.bitsPerPixel == 8
                         ? kFrom888[out]
                         : kFrom888Swapped[out];
        return true;
    }
    // The 3 accounts for the value 0 of each component. Maxima 7, 7 and 3 need 8 + 8 + 4 = 20
    // entries.
    const size_t entries = size_t(local_.redMax) + local_.greenMax + local_.blueMax + 3;
    if (!AllocateTable(entries * (translated_.bitsPerPixel / 8))) return false;
    BuildComponentTables();
    // 16-bit screens have returned above, so the input here has either 8 or 32 bits.
    translate_ = inBits == 8 ? kByComponents<uint8_t>[out] : kByComponents<uint32_t>[out];
    return true;
}

void PixelTranslator::BuildWholePixelTable() {
    const PixelFormat& in = local_;
    const PixelFormat& out = translated_;
    const uint32_t count = uint32_t(1) << in.bitsPerPixel;
    // The index is the raw pixel value as the loop loads it. With a red shift of 11 and a red
    // maximum of 31, pixel 0x8000 has red 16, which becomes 132 for a viewer maximum of 255 and is
    // then moved to the viewer's red shift.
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
    // The index runs on across the three components without a gap or restart, giving the layout
    // from which TranslateByComponents computes its green and blue offsets.
    size_t index = 0;
    const struct {
        uint32_t inMax, outMax, outShift;
    } parts[3] = {{in.redMax, out.redMax, out.redShift},
                  {in.greenMax, out.greenMax, out.greenShift},
                  {in.blueMax, out.blueMax, out.blueShift}};
    for (const auto& part : parts)
        for (uint32_t i = 0; i <= part.inMax; ++i)
            PutEntry(table_.data(), index++, out, Scale(i, part.inMax, part.outMax) << part.outShift);
}

// Fills one entry per palette index with the viewer's pixel for that colour. Only a failed
// allocation makes it return false; an unreadable palette does not stop the translation from being
// used.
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
        // Palette components run from 0 to 255, hence the fixed input maximum. A red of 200 for a
        // viewer maximum of 7 gives (1400 + 127) / 255 = 5.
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
    // On a palette screen the translation is rebuilt first, so its table follows the current
    // palette. This happens even when the viewer uses true colour and the call then returns false.
    if (!local_.trueColour && !SetTranslateFunction()) return false;
    if (remote_.trueColour) return false;
    // Each of the 256 entries takes four bytes in the order blue, green, red, zero; the fourth is
    // never set after this.
    paletteData_.assign(256 * 4, 0);
    if (local_.trueColour) {
        SCR_LOG(9, kModule, "generating BGR233 palette data");
        // Spreads the bits of each BGR233 value back over 0 to 255, rounding down. Index 65 has
        // blue 1, green 0 and red 1, so its entry is 85, 0, 36, 0.
        for (uint32_t i = 0; i < 256; ++i) {
            paletteData_[i * 4 + 0] =
                static_cast<uint8_t>(((i >> kBGR233.blueShift) & kBGR233.blueMax) * 255 / kBGR233.blueMax);
            paletteData_[i * 4 + 1] =
                static_cast<uint8_t>(((i >> kBGR233.greenShift) & kBGR233.greenMax) * 255 / kBGR233.greenMax);
            paletteData_[i * 4 + 2] =
                static_cast<uint8_t>(((i >> kBGR233.redShift) & kBGR233.redMax) * 255 / kBGR233.redMax);
        }
    } else {
        SCR_LOG(9, kModule, "generating 8-bit palette data");
        Palette palette{};
        if (!paletteSource_ || !paletteSource_(palette)) {
            SCR_LOG(0, kModule, "failed to get system palette, error=%d", -1);
            // An empty buffer marks the failure for the check after both branches, so entries is
            // left untouched.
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
    // A negative count copies nothing and a count above 256 is cut to 256. entries must have room
    // for four bytes per copied entry.
    const size_t n = std::min<size_t>(count < 0 ? 0 : size_t(count), 256);
    std::memcpy(entries, paletteData_.data(), n * 4);
    return true;
}

// Translates one rectangle of the frame into packed rows at dest. No capacity is passed, so the
// caller must provide width times height times the size of a translated pixel. On false nothing
// has been written.
bool PixelTranslator::ConvertPixels(const uint8_t* frame, uint8_t* dest, const ScrRect& rect) const {
    if (!translate_ || !rect.InsideFrame(width_, height_)) return false;
    // Addresses the rectangle's top left pixel with the screen's own pixel size. The loop then
    // steps by bytesPerRow_, so frame must be the start of an image with the layout given to
    // UseLocalFormat.
    const uint8_t* first =
        frame + size_t(rect.top) * bytesPerRow_ + size_t(rect.left) * (local_.bitsPerPixel / 8);
    translate_(table_.data(), local_, translated_, first, dest, bytesPerRow_, rect.Width(), rect.Height());
    return true;
}
