// The checks of a remote tuning request: who may send one and which of its values are carried out.
#include <gtest/gtest.h>

#include "meeting/RemoteTune.h"

TEST(RemoteTune, OnlyTheChairmanOrTheMainPlaceMayTune) {
    EXPECT_TRUE(MayRemoteTune(7, 7, 0));
    EXPECT_TRUE(MayRemoteTune(8, 7, 8));
    EXPECT_FALSE(MayRemoteTune(9, 7, 8));
    EXPECT_FALSE(MayRemoteTune(0, 0, 0));  // no chairman and nobody in the main place
}

TEST(RemoteTune, ValuesOutOfRangeOrUnchangedAreLeftAlone) {
    const RemoteTuneSettings now{320, 240, 8, 10};
    const std::vector<std::pair<int, int>> offered{{160, 120}, {320, 240}, {2000, 1500}, {2048, 1536}};
    struct Case {
        RemoteTuneRequest request;  // height, width, rate, quality
        std::optional<int> quality, rate;
        std::optional<std::pair<int, int>> size;
    };
    const Case cases[] = {
        {{120, 160, 1, 3}, 3, 1, std::make_pair(160, 120)},
        {{1500, 2000, 30, 20}, 20, 30, std::make_pair(2000, 1500)},
        {{1536, 2048, 31, 21}, {}, {}, {}},  // above every bound, though the camera offers it
        {{0, 0, 0, 2}, {}, {}, {}},          // below every bound
        {{240, 320, 8, 10}, {}, {}, {}},     // all as now
        {{480, 320, 8, 11}, 11, {}, {}},     // same width, other height: no reopen
        {{480, 640, 8, 10}, {}, {}, {}},     // a size the camera does not offer
        {{0xFFFFFFFF, 160, 0xFFFFFFFF, 0xFFFFFFFF}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const RemoteTunePlan plan = PlanRemoteTune(c.request, now, offered);
        SCOPED_TRACE(testing::Message() << c.request.width << "x" << c.request.height << " rate "
                                        << c.request.frameRate << " quality " << c.request.quality);
        EXPECT_EQ(plan.quality, c.quality);
        EXPECT_EQ(plan.frameRate, c.rate);
        EXPECT_EQ(plan.size, c.size);
    }
}

TEST(RemoteTune, ReadsFourLittleEndianValuesFromAWholeRecord) {
    uint8_t bytes[RemoteTuneRequest::kSize] = {0x78, 0, 0, 0, 0xA0, 0, 0, 0, 6, 0, 0, 0, 10, 0, 0, 0};
    const auto r = RemoteTuneRequest::Read(bytes, sizeof bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->height, 120u);
    EXPECT_EQ(r->width, 160u);
    EXPECT_EQ(r->frameRate, 6u);
    EXPECT_EQ(r->quality, 10u);
    EXPECT_FALSE(RemoteTuneRequest::Read(bytes, sizeof bytes - 1));
    EXPECT_FALSE(RemoteTuneRequest::Read(nullptr, sizeof bytes));
}
