// A viewer's framebuffer: encoder selection through the one table (an unknown number keeps the current
// encoder), and the back image surviving encoding and pixel-format changes of the same screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "MemoryDesktop.h"
#include "scrBuffer.h"

namespace {

struct Fixture {
    std::shared_ptr<MemoryDesktop> desktop = std::make_shared<MemoryDesktop>(70, 50);
    scrBuffer buffer{desktop};

    // Paints the screen, grabs it and sends it: back then holds the painted picture.
    void PaintAndSync() {
        for (size_t i = 0; i < desktop->Image().size(); ++i) desktop->Image()[i] = uint8_t(i * 31 + 7);
        buffer.RefreshRect(buffer.GetSize());
        buffer.SyncBackBuffer(buffer.GetSize());
    }
};

}  // namespace

TEST(scrBuffer, StartsWithZeroedImagesAndTheRawEncoder) {
    Fixture f;
    ASSERT_TRUE(f.buffer.Ready());
    EXPECT_EQ(f.buffer.CurrentEncoding(), 0);
    EXPECT_EQ(f.buffer.MainImage().size(), 70u * 50u * 4u);
    EXPECT_TRUE(std::all_of(f.buffer.MainImage().begin(), f.buffer.MainImage().end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(f.buffer.BackImage(), f.buffer.MainImage());
}

TEST(scrBuffer, UnknownEncodingsKeepTheCurrentEncoder) {
    Fixture f;
    struct Case {
        int32_t number;
        bool accepted;
        int32_t current;
    };
    const Case cases[] = {{5, true, 5},     {1, false, 5}, {3, false, 5}, {99, false, 5},
                          {-239, false, 5}, {4, true, 4},  {2, true, 2},  {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(f.buffer.SelectEncoding(c.number), c.accepted);
        EXPECT_EQ(f.buffer.CurrentEncoding(), c.current);
        // Whatever the answer, a rectangle can be encoded.
        size_t left = 0;
        EXPECT_TRUE(f.buffer.EncodeForViewer(ScrRect{0, 0, 8, 8}, nullptr, left));
        EXPECT_GT(left, 0u);
    }
}

TEST(scrBuffer, TheBackImageSurvivesEncodingAndFormatChanges) {
    Fixture f;
    f.PaintAndSync();
    const std::vector<uint8_t> sent = f.buffer.BackImage();
    ASSERT_NE(sent, std::vector<uint8_t>(sent.size(), 0));
    ASSERT_TRUE(f.buffer.SelectEncoding(5));
    EXPECT_EQ(f.buffer.BackImage(), sent);
    ASSERT_TRUE(f.buffer.SetClientFormat(PixelFormat{16, 16, 0, 1, 31, 63, 31, 11, 5, 0}));
    EXPECT_EQ(f.buffer.BackImage(), sent);
    // So nothing shows up as changed afterwards.
    RectRegion changed;
    ScrRect all = f.buffer.GetSize();
    f.buffer.FindChanges(changed, all);
    EXPECT_TRUE(changed.IsEmpty());
}
