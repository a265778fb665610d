#include <gtest/gtest.h>

#include "HexFrame.h"

namespace {

TEST(HexFrame, ParseKeepsEveryCharacterButTheSpace) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        bool ok;
        std::vector<uint8_t> bytes;
        // clang-format off
    } cases[] = {
        {"FF 01 00 08 30 30 69", true, {0xFF, 0x01, 0x00, 0x08, 0x30, 0x30, 0x69}},
        {"ff 0a", true, {0xFF, 0x0A}},
        {"FF0", true, {0xFF}},       // an odd last character is ignored
        {"F F0 1", true, {0xFF, 0x01}},  // only the pairing of kept characters counts
        {"", true, {}},
        {"FG", false, {}},
        {"FF\t0A", false, {0xFF}},   // a tab is no separator
        {"FF\0"s "0A", false, {0xFF}},
        {std::string(64, 'A'), true, std::vector<uint8_t>(32, 0xAA)},
        {std::string(66, 'A'), false, {}},  // more than 32 bytes
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> out;
        EXPECT_EQ(ParseHexFrame(c.text, out), c.ok);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(HexFrame, CharactersAndWordsGoToTheirPositionsOrNowhere) {
    std::string text = "81 01 06 02 18 14 00 00 00 00 00 00 00 00 FF";
    ASSERT_TRUE(PutFrameChar(text, 1, '3'));
    ASSERT_TRUE(PutFrameWord(text, 19, static_cast<uint16_t>(-8)));
    ASSERT_TRUE(PutFrameWord(text, 31, 0x05A0));
    EXPECT_EQ(text, "83 01 06 02 18 14 0F 0F 0F 08 00 05 0A 00 FF");
    EXPECT_FALSE(PutFrameChar(text, text.size(), '1'));
    EXPECT_FALSE(PutFrameWord(text, 40, 0x1234));  // the last digit would fall past the end
    EXPECT_EQ(text, "83 01 06 02 18 14 0F 0F 0F 08 00 05 0A 00 FF");
}

}  // namespace
