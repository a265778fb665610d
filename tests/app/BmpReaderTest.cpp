// The BMP reader on files written by code: depths 8, 24 and 32, odd widths, bottom-up and top-down rows,
// and files that are truncated or whose headers lie; and the runs a bitmap-shaped window leaves out.
#include <gtest/gtest.h>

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
