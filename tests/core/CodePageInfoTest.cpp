#include "base/CodePageInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sets the system code page for one test and puts the previous one back.
class SystemCodePage {
public:
    explicit SystemCodePage(int codePage) : saved_(CodePageInfo::Instance().SystemCodePage()) {
        EXPECT_TRUE(CodePageInfo::Instance().SetSystemCodePage(codePage));
    }
    ~SystemCodePage() { CodePageInfo::Instance().SetSystemCodePage(saved_); }

private:
    int saved_;
};

TEST(CodePageInfo, SettingComesFromTheEnvironmentElse936) {
    // Each case runs in a fresh process, where the service does not exist yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* setting;
        int expected;
    } cases[] = {{nullptr, 936}, {"949", 949},   {"65001", 65001}, {"abc", 936},
                 {"949x", 936},  {"12345", 936}, {"-932", 936},    {"", 936}};
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                if (c.setting)
                    ::setenv("PARLEVO_CODEPAGE", c.setting, 1);
                else
                    ::unsetenv("PARLEVO_CODEPAGE");
                std::exit(CodePageInfo::Instance().SystemCodePage() == c.expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << (c.setting ? c.setting : "(unset)");
    }
    EXPECT_TRUE(CodePageInfo::Instance().IsNT());
    EXPECT_FALSE(CodePageInfo::Instance().SetSystemCodePage(12345));
    EXPECT_FALSE(CodePageInfo::Instance().SetSystemCodePage(0));
}

TEST(GuessCodePage, FirstCodePageThatRoundTrips) {
    struct Case {
        int system;
        const wchar_t* text;
        int expected;
        // clang-format off
    } cases[] = {
        {936, L"한국어", 949},       // Korean on a Chinese system
        {936, L"plain ASCII", 936},  // ASCII: the system code page
        {1252, L"plain ASCII", 1252}, {936, L"", 936},
        {936, nullptr, 936},          {936, L"简体中文", 936},
        {1252, L"简体中文", 936},  // only 936 holds simplified characters
        {936, L"ｶﾀｶﾅ", 932},       // half-width kana are not in 936
        {949, L"ｶﾀｶﾅ", 932},          {932, L"한국어", 949},
        {936, L"stra\u00dfe", 949},  // of these code pages only 949 has ß
        {1252, L"Espa\u00f1a", 1252}, {936, L"Espa\u00f1a", 0},
        {936, L"\u301C", 0},      // wave dash: 932 gives it back as another character
        {936, L"\U0001F600", 0},  // no code page holds it
        {936, L"한국어ｶﾅ", 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SystemCodePage system(c.system);
        EXPECT_EQ(GuessCodePage(c.text), c.expected) << "system " << c.system << ", case " << (&c - cases);
    }
    SystemCodePage system(936);
    EXPECT_EQ(GuessCodePageUtf8("한국어"), 949);
    EXPECT_EQ(GuessCodePageUtf8("\xff not UTF-8"), 0);
}

TEST(WideToAnsi, ConvertsToTheSystemCodePageAndCutsAtCharacters) {
    SystemCodePage system(936);
    char out[32];
    EXPECT_EQ(WideToAnsi(L"ab中文", out, sizeof out), 6);
    EXPECT_STREQ(out, "ab\xd6\xd0\xce\xc4");
    // A character that does not fit whole is left out rather than split.
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(WideToAnsi(L"ab中文", out, 6), 4);
    EXPECT_STREQ(out, "ab\xd6\xd0");
    EXPECT_EQ(WideToAnsi(L"ab中文", out, 4), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(WideToAnsi(L"中", out, 1), 0);
    EXPECT_STREQ(out, "");
    // Characters the code page lacks become '?'.
    EXPECT_EQ(WideToAnsi(L"a\U0001F600b", out, sizeof out), 3);
    EXPECT_STREQ(out, "a?b");
    EXPECT_EQ(WideToAnsi(nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    out[0] = 'X';
    EXPECT_EQ(WideToAnsi(L"a", out, 0), 0);
    EXPECT_EQ(out[0], 'X');
}

TEST(ToWideString, DecodesWithTheGivenOrSystemCodePage) {
    SystemCodePage system(936);
    EXPECT_EQ(ToWideString("\xc4\xe3\xba\xc3", 0), L"你好");
    EXPECT_EQ(ToWideString("\xc4\xe3\xba\xc3", 936), L"你好");
    EXPECT_EQ(ToWideString("\xc1\xb6\xbc\xb1", 949), L"조선");
    EXPECT_EQ(ToWideString("\x82\xa0", 932), L"あ");
    EXPECT_EQ(ToWideString("\xa4\xa4\xa4\xe5", 950), L"中文");
    // Bytes that are no character, and a double byte cut off at the end.
    EXPECT_EQ(ToWideString("a\xff"
                           "b\xc4",
                           936),
              L"a\uFFFDb\uFFFD");
    // A code page the system does not know falls back to the system code page.
    EXPECT_EQ(ToWideString("\xc4\xe3", 99999), L"你");
    EXPECT_EQ(ToWideString("", 932), L"");
}

TEST(ToUtf8, RoundTripsThroughEachRecordCodePage) {
    struct Case {
        int codePage;
        const char* utf8;
    } cases[] = {{932, "日本語 ｶﾅ"}, {936, "简体 €"}, {949, "한국어 똠"}, {950, "繁體 €"}};
    for (const Case& c : cases) {
        std::string bytes = FromUtf8(c.utf8, c.codePage);
        EXPECT_NE(bytes, c.utf8);
        EXPECT_EQ(ToUtf8(bytes, c.codePage), c.utf8) << c.codePage;
    }
    // One '?' for each character the code page lacks, whatever its length in UTF-8.
    EXPECT_EQ(FromUtf8("a简b\U0001F600", 950), "a?b?");
    EXPECT_EQ(ToUtf8("ok\xff", 936), "ok\xEF\xBF\xBD");
    SystemCodePage system(949);
    EXPECT_EQ(ToUtf8(FromUtf8("한", 0), 0), "한");
}

}  // namespace
