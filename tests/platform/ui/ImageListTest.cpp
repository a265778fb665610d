// The image list: pictures fitted to its size, transparency kept as a mask (24 bits) or as alpha (32 bits),
// unreadable files refused, room growing by its step.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <fstream>

#include "sys/Paths.h"
#include "ui/ImageList.h"

namespace {

// A red square on a transparent frame one quarter of the side wide.
wxImage FramedSquare(int side) {
    wxImage image(side, side);
    image.SetRGB(wxRect(0, 0, side, side), 200, 30, 30);
    // Single alpha values can be set only once the image has an alpha channel, so it is created
    // here and the loops then fill every pixel.
    image.SetAlpha();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A side of 16 puts the square at 4 to 11 in both directions; a side of 32 puts it at
            // 8 to 23, which halves to the same 4 to 11. So (0, 0) is frame and (8, 8) is square
            // in the list's 16-pixel picture either way.
            const bool inside = x >= side / 4 && x < side - side / 4 && y >= side / 4 && y < side - side / 4;
            image.SetAlpha(x, y, inside ? wxIMAGE_ALPHA_OPAQUE : wxIMAGE_ALPHA_TRANSPARENT);
        }
    return image;
}

TEST(ImageList, KeepsTransparencyAsAMaskOrAsAlphaByDepth) {
    struct Case {
        int depth;
        int pictureSide;  // 32 is scaled down to the list's 16
    };
    for (const Case c : {Case{24, 16}, Case{32, 16}, Case{24, 32}, Case{32, 32}}) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, picture " << c.pictureSide);
        plat::ui::ImageList list(16, 16, c.depth, 10, 10);
        ASSERT_EQ(list.Add(FramedSquare(c.pictureSide)), 0);
        const wxBitmap bitmap = list.Bitmap(0);
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16));
        const wxImage kept = bitmap.ConvertToImage();
        if (c.depth == 24) {
            EXPECT_FALSE(kept.HasAlpha());
            ASSERT_TRUE(bitmap.GetMask() != nullptr);
            // ConvertToImage paints masked pixels in the image's mask colour, and IsTransparent
            // recognises them by it.
            EXPECT_TRUE(kept.IsTransparent(0, 0));
            EXPECT_FALSE(kept.IsTransparent(8, 8));
        } else {
            ASSERT_TRUE(kept.HasAlpha());
            // The bounds are loose so that blending while scaling down does not fail the test.
            EXPECT_LT(kept.GetAlpha(0, 0), 16);
            EXPECT_GT(kept.GetAlpha(8, 8), 240);
        }
        EXPECT_GT(kept.GetRed(8, 8), 150);
        EXPECT_LT(kept.GetGreen(8, 8), 80);
    }
}

TEST(ImageList, AnOpaquePictureStaysOpaqueInA32BitList) {
    plat::ui::ImageList list(16, 16, 32, 1, 1);
    wxImage plain(16, 16);
    plain.SetRGB(wxRect(0, 0, 16, 16), 10, 120, 10);
    ASSERT_EQ(list.Add(plain), 0);
    const wxImage kept = list.Bitmap(0).ConvertToImage();
    // An opaque bitmap may convert with or without an alpha channel; both count as opaque.
    EXPECT_TRUE(!kept.HasAlpha() || kept.GetAlpha(0, 0) == wxIMAGE_ALPHA_OPAQUE);
    EXPECT_FALSE(kept.IsTransparent(0, 0));
}

TEST(ImageList, RefusesWhatItCannotReadAndGrowsByItsStep) {
    plat::ui::ImageList list(32, 32, 24, 4, 4);
    EXPECT_EQ(list.Capacity(), 4);
    const auto folder = plat::DataFolder() / "image-list";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "broken.png") << "not a picture";
    EXPECT_EQ(list.AddFile(folder / "broken.png"), -1);
    EXPECT_EQ(list.AddFile(folder / "missing.png"), -1);
    // An empty image is refused like an unreadable file, and none of the three refusals uses up an
    // index.
    EXPECT_EQ(list.Add(wxImage()), -1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Bitmap(0).IsOk());

    ASSERT_TRUE(FramedSquare(32).SaveFile((folder / "square.png").string(), wxBITMAP_TYPE_PNG));
    // Adding the same file again yields a new index. Four pictures fill the initial room; the
    // fifth grows it by the step, 4 + 4 = 8.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.AddFile(folder / "square.png"), i);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Capacity(), 8);
    EXPECT_EQ(list.Wx()->GetImageCount(), 5);
}

}  // namespace
