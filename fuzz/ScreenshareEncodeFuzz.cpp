// Arbitrary screen and viewer pixel formats, screen sizes, rectangles and pixels through the translation
// and the Raw, RRE, CoRRE, Hextile, Zlib, ZlibHex and Tight encoders. Every buffer is exactly as large as
// the encoder says it needs, so any write outside it is caught by the address sanitizer; the compressing
// encoders must never break their streams.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CoRREEncoder.h"
#include "HextileEncoder.h"
#include "PixelFormat.h"
#include "RREEncoder.h"
#include "ScrSocket.h"
#include "scrEncodeTight.h"
#include "scrEncodeZlib.h"
#include "scrEncodeZlibHex.h"
#include "scrEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kFixed = 2 * PixelFormat::kWireSize + 1 + 2 + 8;
    if (size < kFixed) return 0;
    const PixelFormat local = PixelFormat::FromWire(data);
    const PixelFormat remote = PixelFormat::FromWire(data + PixelFormat::kWireSize);
    const uint8_t* p = data + 2 * PixelFormat::kWireSize;
    const int which = p[0] & 3;
    const int width = 1 + p[1] % 80, height = 1 + p[2] % 80;
    auto coord = [&](int i) { return int(int8_t(p[3 + i])) + (i % 2 == 0 ? width / 2 : height / 2); };
    const ScrRect rect{coord(0), coord(1), coord(2), coord(3)};
    const uint8_t seed = p[7], maxSize = p[8];
    const uint8_t* pixels = p + 9;
    const size_t pixelBytes = size - kFixed;

    const bool compressing = (p[0] & 0x10) != 0;
    std::unique_ptr<scrEncoder> encoder;
    if (compressing) {
        switch (which) {
            case 0:
                encoder = std::make_unique<scrEncodeZlib>();
                break;
            case 1:
                encoder = std::make_unique<scrEncodeZlibHex>();
                break;
            default:
                encoder = std::make_unique<scrEncodeTight>();
                break;
        }
        encoder->UseCompressionLevel(seed % 10);
        encoder->UseQualityLevel(which == 3 ? (seed >> 4) % 10 : -1);
        encoder->AllowLastRect((seed & 0x80) != 0);
    } else
        switch (which) {
            case 0:
                encoder = std::make_unique<scrEncoder>();
                break;
            case 1:
                encoder = std::make_unique<RREEncoder>();
                break;
            case 2: {
                auto corre = std::make_unique<CoRREEncoder>(seed + 1u);
                corre->SetMaximumSize(maxSize, uint8_t(maxSize * 7));
                encoder = std::move(corre);
                break;
            }
            default:
                encoder = std::make_unique<HextileEncoder>();
                break;
        }
    encoder->SetPaletteSource([&](std::array<PaletteRgb, 256>& palette) {
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = PaletteRgb{uint8_t(i), seed, uint8_t(i ^ seed)};
        return (seed & 1) != 0;
    });
    encoder->UseLocalFormat(local, width, height);
    if (!encoder->UseViewerFormat(remote)) return 0;
    // Now and then the screen changes its format while the viewer's stays.
    PixelFormat screen = local;
    switch ((p[0] >> 2) & 3) {
        case 1:
            screen = remote;
            break;
        case 2:
            screen = PixelFormat{16, 16, 0, 1, 31, 63, 31, 11, 5, 0};
            break;
        case 3:
            screen = PixelFormat{8, 8, 0, 0, 0, 0, 0, 0, 0, 0};
            break;
        default:
            break;
    }
    if (!(screen == local)) encoder->UseLocalFormat(screen, width, height);

    const size_t frameSize = size_t(width) * height * (screen.bitsPerPixel / 8);
    std::unique_ptr<uint8_t[]> frame(new uint8_t[frameSize]);
    for (size_t i = 0; i < frameSize; ++i) frame[i] = pixelBytes ? pixels[i % pixelBytes] : uint8_t(i);

    std::unique_ptr<uint8_t[]> palette(new uint8_t[256 * 4]);
    encoder->ViewerPaletteData(palette.get(), 256);

    if (!rect.IsEmpty() && rect.InsideFrame(width, height)) {
        const size_t raw = size_t(rect.Width()) * rect.Height() * (encoder->Translator().OutBytesPerPixel());
        std::unique_ptr<uint8_t[]> converted(new uint8_t[raw]);
        encoder->ConvertPixels(frame.get(), converted.get(), rect);
    }
    if (compressing) {
        // As a viewer connection drives them: the whole-screen buffer, pieces queued on the socket, two
        // rectangles on the same streams with a level change between them.
        ScrSocket queue;  // never connected: its queue collects what would be sent
        const size_t capacity = encoder->WorstCaseSize(width, height);
        std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
        for (int round = 0; round < 2; ++round) {
            encoder->RectangleCount(rect);
            const size_t n = encoder->EncodeRectQueued(frame.get(), &queue, out.get(), capacity, rect);
            if (n > capacity || encoder->Broken()) __builtin_trap();
            encoder->UseCompressionLevel(maxSize % 10);
        }
        return 0;
    }
    // The output buffer sized for the rectangle, and for the whole screen as the viewer's buffer is.
    for (size_t capacity :
         {encoder->WorstCaseSize(rect.Width(), rect.Height()), encoder->WorstCaseSize(width, height)}) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
        encoder->RectangleCount(rect);
        size_t n = encoder->EncodeRectInto(frame.get(), out.get(), capacity, rect);
        if (n > capacity) __builtin_trap();
        // A buffer of the worst-case size always takes an encodable rectangle.
        if (n == 0 && encoder->Translator().Ready() && rect.InsideFrame(width, height)) __builtin_trap();
    }
    return 0;
}
