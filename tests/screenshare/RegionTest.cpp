/*
 * Checks RectRegion's set operations and FrameLayout's change search and block move against
 * results worked out independently. The region tests compare listed rectangles with hand-made
 * lists or with a bitmap that Mask paints from the same input. The layout tests run on small
 * buffers filled so that a wrong, missing or extra pixel shows up. Each test builds its own
 * regions and buffers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FrameLayout.h"
#include "RectRegion.h"

namespace {

std::vector<ScrRect> RectsOf(const RectRegion& region) {
    std::vector<ScrRect> list;
    region.Rectangles(list);
    return list;
}

// Pixel membership of a region on a small grid, for checking the set operations against a bitmap.
std::vector<bool> Mask(const std::vector<ScrRect>& rects, int size) {
    // Row by row, size cells per row. Rectangles must lie within the grid, as nothing is clipped;
    // overlapping ones set a cell twice without a trace.
    std::vector<bool> mask(size * size, false);
    for (const ScrRect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) mask[y * size + x] = true;
    return mask;
}

}  // namespace

TEST(RectRegion, ListsDisjointRectanglesInBands) {
    RectRegion region;
    region.AddRect({0, 0, 10, 10});
    region.AddRect({5, 5, 20, 15});
    // The two squares share rows 5 to 10, so the area is cut at y 5 and y 10, and in the middle
    // band their spans join into 0 to 20.
    std::vector<ScrRect> expected = {{0, 0, 10, 5}, {0, 5, 20, 10}, {5, 10, 20, 15}};
    EXPECT_EQ(RectsOf(region), expected);

    RectRegion hole;
    hole.AddRect({2, 6, 4, 8});
    region.Subtract(hole);
    // The hole splits the band 5 to 10 at y 6 and y 8. Only the slice between them breaks into a
    // left and a right part; the other bands keep their rectangles.
    expected = {{0, 0, 10, 5}, {0, 5, 20, 6}, {0, 6, 2, 8}, {4, 6, 20, 8}, {0, 8, 20, 10}, {5, 10, 20, 15}};
    EXPECT_EQ(RectsOf(region), expected);
}

TEST(RectRegion, EmptyArgumentsFollowTheRegionRules) {
    RectRegion a, empty;
    a.AddRect({1, 1, 5, 5});
    a.Subtract(empty);
    EXPECT_EQ(RectsOf(a), (std::vector<ScrRect>{{1, 1, 5, 5}}));
    RectRegion nothingInCommon = a;
    nothingInCommon.Intersect(empty);  // an area meets nothing of an empty region
    EXPECT_TRUE(nothingInCommon.IsEmpty());

    RectRegion b, c;
    b.Combine(c);
    EXPECT_TRUE(b.IsEmpty());
    std::vector<ScrRect> list;
    // An empty region is reported by the return value as well.
    EXPECT_FALSE(b.Rectangles(list));
    // Left equals right, so this rectangle has no area and must add nothing.
    b.AddRect({3, 3, 3, 9});
    EXPECT_TRUE(b.IsEmpty());

    RectRegion disjoint;
    disjoint.AddRect({10, 10, 12, 12});
    a.Intersect(disjoint);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(RectRegion, RandomOperationsMatchAPixelMask) {
    constexpr int kSize = 24;
    // A fixed seed repeats the same sequence on each run, so the round number in a failure message
    // is enough to find it again.
    std::mt19937 random(7);
    auto randomRect = [&] {
        int x0 = random() % kSize, y0 = random() % kSize;
        // The far edges lie between one past the start and kSize, so a rectangle is never empty
        // and never leaves the grid: x0 23 can only give 24.
        return ScrRect{x0, y0, x0 + 1 + int(random() % (kSize - x0)), y0 + 1 + int(random() % (kSize - y0))};
    };
    for (int round = 0; round < 200; ++round) {
        RectRegion a, b;
        std::vector<bool> ma(kSize * kSize), mb(kSize * kSize);
        for (int i = 0; i < 4; ++i) {
            ScrRect r = randomRect();
            a.AddRect(r);
            std::vector<bool> m = Mask({r}, kSize);
            // The expected mask is built by OR-ing single rectangles, without using RectRegion.
            for (int p = 0; p < kSize * kSize; ++p) ma[p] = ma[p] || m[p];
            ScrRect s = randomRect();
            b.AddRect(s);
            m = Mask({s}, kSize);
            for (int p = 0; p < kSize * kSize; ++p) mb[p] = mb[p] || m[p];
        }
        // The 200 rounds split into 67 unions, 67 intersections and 66 subtractions.
        int op = round % 3;
        if (op == 0) a.Combine(b);
        if (op == 1) a.Intersect(b);
        if (op == 2) a.Subtract(b);
        std::vector<ScrRect> rects = RectsOf(a);
        std::vector<bool> want(kSize * kSize);
        for (int p = 0; p < kSize * kSize; ++p)
            want[p] = op == 0 ? (ma[p] || mb[p]) : op == 1 ? (ma[p] && mb[p]) : (ma[p] && !mb[p]);
        ASSERT_EQ(Mask(rects, kSize), want) << "round " << round;
        // The mask comparison cannot see overlaps. If the areas add up to the number of set cells,
        // no cell is covered twice.
        int covered = 0;
        for (const ScrRect& r : rects) covered += r.Width() * r.Height();
        ASSERT_EQ(covered, int(std::count(want.begin(), want.end(), true))) << "rectangles overlap";
        for (size_t i = 1; i < rects.size(); ++i) {
            // Neighbours in the list either share a band, with equal top and bottom and rising
            // left edges, or the later one starts at or below the earlier one's bottom.
            bool sameBand = rects[i].top == rects[i - 1].top;
            ASSERT_TRUE(sameBand
                            ? rects[i].left >= rects[i - 1].right && rects[i].bottom == rects[i - 1].bottom
                            : rects[i].top >= rects[i - 1].bottom);
        }
    }
}

TEST(FrameLayout, FindChangesAddsOnlyDifferingBlocksAndSyncsThem) {
    FrameLayout layout{100, 70, 4};
    std::vector<uint8_t> main(layout.FrameSize(), 0), back(layout.FrameSize(), 0);
    // Changes one byte of the pixel, which is enough to make its whole block differ.
    auto poke = [&](int x, int y) { main[size_t(y) * layout.BytesPerRow() + x * 4] = 0xAB; };
    poke(99, 69);  // last, narrower block of the last, shorter band
    poke(40, 31);  // last row of block (32, 0)
    poke(5, 40);

    RectRegion region;
    ScrRect rect = layout.Bounds();
    layout.FindChanges(main.data(), back.data(), rect, region);
    // Listed from top to bottom, not in the order of the pokes. The block at (96, 64) is cut to 4
    // by 6 pixels by the frame's edges.
    std::vector<ScrRect> expected = {{32, 0, 64, 32}, {0, 32, 32, 64}, {96, 64, 100, 70}};
    EXPECT_EQ(RectsOf(region), expected);
    // The search also copies changed blocks into `back`, which is why the second pass below finds
    // nothing.
    EXPECT_EQ(main, back);

    RectRegion again;
    layout.FindChanges(main.data(), back.data(), rect, again);
    EXPECT_TRUE(again.IsEmpty());
}

TEST(FrameLayout, FindChangesAlignsNarrowPixelsToFourBytes) {
    struct Case {
        // Pixel 5 starts at byte 5 with 1-byte pixels and at byte 10 with 2-byte ones; both step
        // back to pixel 4, at byte 4 and 8. Four-byte pixels are aligned already.
        int bytesPerPixel, left, alignedLeft;
    } cases[] = {{1, 5, 4}, {2, 5, 4}, {4, 5, 5}};
    for (const Case& c : cases) {
        FrameLayout layout{64, 8, c.bytesPerPixel};
        // The buffers differ in all their bytes, so the region has to equal the whole aligned
        // rectangle.
        std::vector<uint8_t> main(layout.FrameSize(), 1), back(layout.FrameSize(), 0);
        ScrRect rect{c.left, 0, 64, 8};
        RectRegion region;
        layout.FindChanges(main.data(), back.data(), rect, region);
        // FindChanges writes the aligned edge back into the caller's rectangle.
        EXPECT_EQ(rect.left, c.alignedLeft);
        EXPECT_EQ(RectsOf(region), (std::vector<ScrRect>{{c.alignedLeft, 0, 64, 8}}));
    }
}

TEST(FrameLayout, MoveRectHandlesOverlapInBothDirections) {
    FrameLayout layout{8, 8, 2};
    std::vector<uint8_t> image(layout.FrameSize());
    // Counting gives neighbouring pixels in a row different values, so a copy shifted by a column
    // is noticed.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i);
    auto pixel = [&](const std::vector<uint8_t>& img, int x, int y) {
        return img[size_t(y) * layout.BytesPerRow() + x * 2] |
               img[size_t(y) * layout.BytesPerRow() + x * 2 + 1] << 8;
    };
    // The destination starts at (1, 2), so these sources move the block down, up, right and left.
    // Each overlaps it, and a copy in the wrong direction would read pixels it had already
    // overwritten.
    for (ScrPoint source : {ScrPoint{1, 1}, ScrPoint{1, 3}, ScrPoint{0, 2}, ScrPoint{2, 2}}) {
        std::vector<uint8_t> moved = image;
        ScrRect dest{1, 2, 7, 7};
        layout.MoveRect(moved.data(), dest, source);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= dest.left && x < dest.right && y >= dest.top && y < dest.bottom;
                // Expected values come from the unmoved image; outside the destination nothing may
                // change.
                int want = inside ? pixel(image, x - dest.left + source.x, y - dest.top + source.y)
                                  : pixel(image, x, y);
                ASSERT_EQ(pixel(moved, x, y), want)
                    << x << "," << y << " from " << source.x << "," << source.y;
            }
    }
    std::vector<uint8_t> untouched = image;
    // A 4 by 4 block from (6, 6) would reach 10 in an 8 by 8 frame; the call must leave the image
    // as it was.
    layout.MoveRect(untouched.data(), ScrRect{4, 4, 8, 8}, ScrPoint{6, 6});  // source leaves the frame
    EXPECT_EQ(untouched, image);
}
