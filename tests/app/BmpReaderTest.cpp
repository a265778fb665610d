// The BMP reader on files written by code: depths 8, 24 and 32, odd widths, bottom-up and top-down rows,
// and files that are truncated or whose headers lie; and the runs a bitmap-shaped window leaves out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BmpWriter.h"
#include "controls/BmpReader.h"

namespace {

using bmptest::Picture;
using bmptest::Put32;
using bmptest::WriteBmp;

constexpr uint32_t kWhite = 0xFFFFFF;

// A white picture with a red diagonal, a blue first row and a green last column: every row differs.
Picture Sample(int width, int height) {
    Picture p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, kWhite)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& c = p.pixels[static_cast<size_t>(y) * width + x];
            if (x == y % width) c = 0xFF0000;
            if (y == 0) c = 0x0000FF;
            if (x == width - 1) c = 0x00FF00;
        }
    }
    return p;
}

uint32_t ToColorRef(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

struct Layout {
    int bits, width, height;
    bool topDown;
};

class ReadsEveryLayout : public testing::TestWithParam<Layout> {};

TEST_P(ReadsEveryLayout, PixelsComeOutTopRowFirst) {
    const Layout l = GetParam();
    const Picture p = Sample(l.width, l.height);
    const auto file = WriteBmp(p, l.bits, l.topDown);
    DibImage img;
    std::string error;
    ASSERT_TRUE(ReadDib(file.data(), file.size(), img, &error)) << error;
    EXPECT_EQ(img.width, l.width);
    EXPECT_EQ(img.height, l.height);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x)
            ASSERT_EQ(img.ColorRef(x, y), ToColorRef(p.At(x, y))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Bmp, ReadsEveryLayout,
                         testing::Values(Layout{8, 5, 4, false}, Layout{8, 7, 3, true},
                                         Layout{24, 5, 4, false}, Layout{24, 3, 6, true},
                                         Layout{24, 1, 1, false}, Layout{32, 5, 4, false},
                                         Layout{32, 6, 2, true}));

// Files made by another writer: ImageMagick's convert turns a PPM of a picture of 40 colours at an odd width
// into an 8-bit palette file and a 24-bit file with padded rows (both bottom-up); a vertically flipped
// picture converted the same way and given a negative height is its top-down form. Each reads back as the
// picture, and the header says the layout really is the one meant.
struct ConvertedLayout {
    const char* type;  // convert's -type
    bool flipped;
    int bits;
};

TEST(BmpReader, ReadsFilesThatImageMagickWrote) {
    constexpr int kWidth = 7, kHeight = 6;
    Picture p{kWidth, kHeight, {}};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t i = static_cast<uint32_t>(y * kWidth + x) % 40;
            p.pixels.push_back((i * 6) << 16 | (255 - i * 5) << 8 | ((i * 97) & 0xFF));
        }
    const std::string dir = testing::TempDir() + "/bmp-convert-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    for (const bool flipped : {false, true}) {
        std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t c = p.At(x, flipped ? kHeight - 1 - y : y);
                ppm += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
            }
        std::ofstream(dir + (flipped ? "/flipped.ppm" : "/picture.ppm"), std::ios::binary) << ppm;
    }
    const ConvertedLayout layouts[] = {
        {"Palette", false, 8}, {"TrueColor", false, 24}, {"Palette", true, 8}, {"TrueColor", true, 24}};
    for (const ConvertedLayout& l : layouts) {
        SCOPED_TRACE(std::string(l.type) + (l.flipped ? " top-down" : " bottom-up"));
        const std::string in = dir + (l.flipped ? "/flipped.ppm" : "/picture.ppm"), out = dir + "/out.bmp";
        const std::string command =
            "convert '" + in + "' -compress None -type " + l.type + " 'BMP3:" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(out, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 54u);
        ASSERT_EQ(bytes[28], l.bits) << "bits per pixel";
        if (l.flipped) {
            int32_t height;
            std::memcpy(&height, &bytes[22], 4);
            ASSERT_EQ(height, kHeight) << "written bottom-up";
            Put32(bytes, 22, static_cast<uint32_t>(-height));
        }
        DibImage img;
        std::string error;
        ASSERT_TRUE(ReadDib(bytes.data(), bytes.size(), img, &error)) << error;
        EXPECT_EQ(img.bitsPerPixel, l.bits);
        if (l.bits == 24) {
            EXPECT_EQ(img.stride, 24u) << "21 bytes of pixels padded to 24";
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(img.ColorRef(x, y), ToColorRef(p.At(x, y))) << x << "," << y;
    }
    std::filesystem::remove_all(dir);
}

TEST(BmpReader, TwentyFourBitsAtAnOddWidthGiveTheSameShapeAsThirtyTwo) {
    const Picture p = Sample(7, 5);
    DibImage a, b;
    const auto f24 = WriteBmp(p, 24), f32 = WriteBmp(p, 32);
    ASSERT_TRUE(ReadDib(f24.data(), f24.size(), a));
    ASSERT_TRUE(ReadDib(f32.data(), f32.size(), b));
    const auto runs = TransparentRuns(a, ToColorRef(kWhite));
    EXPECT_EQ(runs, TransparentRuns(b, ToColorRef(kWhite)));
    // Row 1 of the sample: x 0 white, x 1 red, x 2..5 white, x 6 green.
    EXPECT_NE(std::find(runs.begin(), runs.end(), PixelRun{1, 2, 6}), runs.end());
    EXPECT_NE(std::find(runs.begin(), runs.end(), PixelRun{1, 0, 1}), runs.end());
}

TEST(BmpReader, APictureWithoutTheColourHasNoRuns) {
    Picture p{3, 2, std::vector<uint32_t>(6, 0x123456)};
    const auto f = WriteBmp(p, 8);
    DibImage img;
    ASSERT_TRUE(ReadDib(f.data(), f.size(), img));
    EXPECT_TRUE(TransparentRuns(img, ToColorRef(kWhite)).empty());
    EXPECT_EQ(TransparentRuns(img, ToColorRef(0x123456)).size(), 2u);
}

// Each damage applied to a good 24-bit (or 8-bit) file must be refused, never read past the end.
struct Damage {
    const char* what;
    int bits;
    std::function<void(std::vector<uint8_t>&)> apply;
};

TEST(BmpReader, RefusesTruncatedAndLyingFiles) {
    const Damage cases[] = {
        {"cut inside the header", 24, [](auto& f) { f.resize(40); }},
        {"cut in the last row", 24, [](auto& f) { f.resize(f.size() - 1); }},
        {"height larger than the rows", 24, [](auto& f) { Put32(f, 22, 5000); }},
        {"negative height larger than the rows", 24,
         [](auto& f) { Put32(f, 22, static_cast<uint32_t>(-5000)); }},
        {"width that overflows the row size", 32, [](auto& f) { Put32(f, 18, 0x7FFFFFFF); }},
        {"zero width", 24, [](auto& f) { Put32(f, 18, 0); }},
        {"pixel offset past the end", 24, [](auto& f) { Put32(f, 10, 0xFFFFFFF0); }},
        {"more colours than 8 bits index", 8, [](auto& f) { Put32(f, 46, 300); }},
        {"colour count that overflows", 24, [](auto& f) { Put32(f, 46, 0x40000001); }},
        {"information header larger than the file", 24, [](auto& f) { Put32(f, 14, 0x10000); }},
        {"depth of 4 bits", 24, [](auto& f) { f[28] = 4; }},
        {"run-length compressed", 8, [](auto& f) { Put32(f, 30, 1); }},
        {"not a bitmap", 24, [](auto& f) { f[0] = 'X'; }},
    };
    for (const Damage& d : cases) {
        auto f = WriteBmp(Sample(5, 4), d.bits);
        d.apply(f);
        DibImage img;
        std::string error;
        EXPECT_FALSE(ReadDib(f.data(), f.size(), img, &error)) << d.what;
        EXPECT_FALSE(error.empty()) << d.what;
    }
}

TEST(BmpReader, AnIndexOutsideTheColourTableReadsAsBlack) {
    Picture p{2, 1, {0xFFFFFF, 0x00FF00}};
    auto f = WriteBmp(p, 8);
    f[f.size() - 4] = 200;  // the first pixel of the only row
    DibImage img;
    ASSERT_TRUE(ReadDib(f.data(), f.size(), img));
    EXPECT_EQ(img.ColorRef(0, 0), 0u);
    EXPECT_EQ(img.ColorRef(1, 0), ToColorRef(0x00FF00));
}

TEST(BmpReader, AMissingFileIsAnError) {
    DibImage img;
    std::string error;
    EXPECT_FALSE(ReadDibFile("/nonexistent/hand.bmp", img, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
