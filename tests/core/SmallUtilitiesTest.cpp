/*
 * Checks small helpers for time texts, numbers, strings and a bitmap header, mostly by tables of
 * inputs with exact expected results. The time test sets the zone of the whole process through TZ
 * and tzset and leaves the last one in force, so the order of its steps matters. Buffers for
 * string copies and the header are filled with a marker first, which makes a missing or stray
 * write visible.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <regex>
#include <string>

#include "base/BitmapInfo.h"
#include "base/StringUtil.h"
#include "base/TimeText.h"

namespace {

TEST(TimeText, LocalTimeInBothForms) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(TimeText(0), "(1970-01-01 00:00:00)");
    EXPECT_EQ(TimeText(1700000000), "(2023-11-14 22:13:20)");
    EXPECT_EQ(FileTimeStampText(1700000000), "(2023-11-14 22.13.20)");
    // A time past what the calendar holds still gives a text of the same shape.
    EXPECT_EQ(FileTimeStampText(std::numeric_limits<time_t>::max()), "(0000-00-00 00.00.00)");
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // A POSIX zone counts hours west of Greenwich, so -9 lies nine hours east: 22:13:20 becomes
    // 07:13:20 on the next day.
    EXPECT_EQ(TimeText(1700000000), "(2023-11-15 07:13:20)");

    // The current-time forms: the same texts of a moment between two readings of the clock.
    time_t before = std::time(nullptr);
    std::string stamp = TimeStampText(), file = FormatFileTimeStamp();
    // A second may tick over between the calls, so a text may match either reading of the clock.
    time_t after = std::time(nullptr);
    EXPECT_TRUE(stamp == TimeText(before) || stamp == TimeText(after)) << stamp;
    EXPECT_TRUE(file == FileTimeStampText(before) || file == FileTimeStampText(after)) << file;
    EXPECT_TRUE(std::regex_match(file, std::regex(R"(\(\d{4}-\d\d-\d\d \d\d\.\d\d\.\d\d\))"))) << file;
}

TEST(StringUtil, IntToString) {
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(INT_MAX), "2147483647");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
}

TEST(StringUtil, SafeStrCopyCutsAndAlwaysTerminates) {
    struct Case {
        int size;
        const char* text;
        const char* expected;
    } cases[] = {{6, "hello", "hello"}, {5, "hello", "hell"}, {1, "hello", ""},
                 {10, "", ""},          {10, nullptr, ""},    {3, "ab", "ab"}};
    for (const Case& c : cases) {
        char out[12];
        // The largest size tried is 10 in a buffer of 12, so the byte just past the size still
        // exists and has to keep its marker.
        std::memset(out, '#', sizeof out);
        SafeStrCopy(out, c.size, c.text);
        EXPECT_STREQ(out, c.expected) << c.size;
        EXPECT_EQ(out[c.size], '#') << "wrote past the size " << c.size;
    }
    char out[4] = {'#', '#', '#', '#'};
    // Without room for even the terminator, nothing may be written.
    SafeStrCopy(out, 0, "abc");
    SafeStrCopy(out, -1, "abc");
    EXPECT_EQ(out[0], '#');
}

TEST(StringUtil, EndsWithBackslashTakesEitherSeparator) {
    struct Case {
        const char* path;
        bool expected;
    } cases[] = {{"C:\\dir\\", true}, {"/home/user/", true}, {"/", true},      {"dir\\file", false},
                 {"dir/file", false}, {"", false},           {nullptr, false}, {"目录\\", true},
                 {"表", false}};  // UTF-8: no byte of 表 is a separator
    for (const Case& c : cases)
        EXPECT_EQ(EndsWithBackslash(c.path), c.expected) << (c.path ? c.path : "(null)");
}

TEST(BitmapInfo, HeaderBytesAreTheLittleEndianLayout) {
    BitmapInfo info;
    std::memset(&info, 0xAB, sizeof info);
    InitBitmapInfoHeader(&info, 320, 240, 16);
    const auto* b = reinterpret_cast<const unsigned char*>(&info);
    // The top byte is widened before its shift, since moving a byte of 128 or more up by 24 would
    // overflow an int.
    auto u32 = [&](int at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; };
    auto u16 = [&](int at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 320u);
    EXPECT_EQ(u32(8), 240u);
    EXPECT_EQ(u16(12), 1);
    EXPECT_EQ(u16(14), 16);
    EXPECT_EQ(u32(16), 0u);
    EXPECT_EQ(u32(20), 320u * 2 * 240);
    // The loop runs four bytes past the 40-byte header, so the start of what follows it must be
    // cleared too.
    for (int at = 24; at < 44; ++at) EXPECT_EQ(b[at], 0) << at;

    struct Case {
        int width, height, bitCount;
        // 65536 * 4 * 65536 is 2 to the power 34, which no 32-bit size can hold, so 0 is expected;
        // a negative width gives 0 as well.
        uint32_t sizeImage;
    } cases[] = {{176, -144, 24, 176 * 3 * 144},  // top-down: as many rows
                 {640, 480, 32, 640 * 4 * 480},
                 {65536, 65536, 32, 0},  // more than 32 bits: left to the reader
                 {-5, 10, 16, 0}};
    for (const Case& c : cases) {
        InitBitmapInfoHeader(&info, c.width, c.height, c.bitCount);
        EXPECT_EQ(info.header.sizeImage, c.sizeImage) << c.width << "x" << c.height;
        EXPECT_EQ(info.header.height, c.height);
    }
}

}  // namespace
