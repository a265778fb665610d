// Meeting texts across locales: a sender under each locale sends a text, a receiver elsewhere reads it by
// the language identifier the text carries, and the text arrives unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MeetingCoreFakes.h"
#include "base/CodePageInfo.h"
#include "meeting/MeetingCore.h"

namespace {

// The core with the records it would send kept instead.
class SentTextCore final : public CMeetingCore {
public:
    using CMeetingCore::CMeetingCore;
    int Send(uint32_t channel, const void* data, uint32_t length, int32_t) override {
        if (channel == ClientMeetingDealer::kChannel)
            sent.emplace_back(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        return 0;
    }
    std::vector<std::vector<uint8_t>> sent;
};

// Sends utf8 as a meeting text under the current locale, then reads the record back as a receiver whose
// own system code page is receiverCodePage. The information line the receiver shows.
std::string RoundTrip(const std::string& utf8, int receiverCodePage, uint32_t* languageSent) {
    CoreFakeWorld world;
    FakeUi ui{world};
    ClientConfig config{std::filesystem::path()};
    SentTextCore core(config, FakeParts(world, ui));
    core.SetRunning(true);
    // As the message box of the main window sends: the text in the system code page.
    const std::string bytes = FromUtf8(utf8, CodePageInfo::Instance().SystemCodePage());
    core.SendText(static_cast<int>(bytes.size()), bytes.data());
    if (core.sent.size() != 1) return "(nothing sent)";
    const std::vector<uint8_t>& record = core.sent[0];
    *languageSent = GetLE32(record.data() + MeetingHeader::kSize);
    CodePageInfo::Instance().SetSystemCodePage(receiverCodePage);
    core.ClientMeetingDealer::OnReceive(record.data(), static_cast<uint32_t>(record.size()));
    const std::vector<std::string> lines = ui.Lines();
    return lines.empty() ? "(nothing shown)" : lines.back();
}

TEST(MeetingTextDeathTest, TextsOfEveryLocaleReachTheReceiverUnchanged) {
    // Each sender runs in a fresh process, where the code-page service first sees its locale.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* locale;
        const char* setting;  // PARLEVO_CODEPAGE, or null
        std::string text;
        int codePage;  // the sender's system code page that follows
    } cases[] = {
        {"ja_JP.UTF-8", nullptr, "こんにちは、会議です", 932},
        {"ko_KR.UTF-8", nullptr, "안녕하세요 회의", 949},
        {"zh_TW.UTF-8", nullptr, "會議開始了", 950},
        {"zh_HK.UTF-8", nullptr, "會議開始了", 950},
        {"zh_CN.UTF-8", nullptr, "会议开始了", 936},
        {"en_US.UTF-8", nullptr, "Alice now holds the main place.", 936},
        {"en_US.UTF-8", "932", "こんにちは", 932},  // the setting still rules
    };
    for (const Case& c : cases) {
        for (int receiver : {936, 932}) {
            EXPECT_EXIT(
                {
                    ::setenv("LC_ALL", c.locale, 1);
                    if (c.setting)
                        ::setenv("PARLEVO_CODEPAGE", c.setting, 1);
                    else
                        ::unsetenv("PARLEVO_CODEPAGE");
                    const int sender = CodePageInfo::Instance().SystemCodePage();
                    uint32_t language = 0;
                    const std::string got = RoundTrip(c.text, receiver, &language);
                    std::fprintf(stderr, "code page %d, language 0x%x, received \"%s\"\n", sender, language,
                                 got.c_str());
                    const bool ok = sender == c.codePage && got == c.text &&
                                    CodePageInfo::CodePageOfTextLanguage(language) == sender;
                    std::_Exit(ok ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "")
                << c.locale << " to a receiver on " << receiver;
        }
    }
}

TEST(MeetingText, NoBreakSpacesBecomePlainSpacesInCodePages) {
    const std::string text = "Alice\u00A0now holds the main place.";
    for (int codePage : {932, 936, 949, 950})
        EXPECT_EQ(FromUtf8(text, codePage), "Alice now holds the main place.") << codePage;
    EXPECT_EQ(FromUtf8(text, 1252), "Alice\xA0now holds the main place.")
        << "a code page that has it keeps it";
    wchar_t wide[] = L"a\u00A0b";
    char out[8];
    ASSERT_TRUE(CodePageInfo::Instance().SetSystemCodePage(936));
    EXPECT_EQ(WideToAnsi(wide, out, sizeof out), 3);
    EXPECT_STREQ(out, "a b");
}

}  // namespace
