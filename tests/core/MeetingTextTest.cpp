// Meeting texts and notes across locales: a sender under each locale sends one, a receiver elsewhere reads
// it by the language identifier it carries, and it arrives unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MeetingCoreFakes.h"
#include "NotePrefix.h"
#include "base/CodePageInfo.h"
#include "meeting/MeetingCore.h"
#include "protocol/LoginPacket.h"

namespace {

// The core with the records it would send kept instead.
class SentTextCore final : public CMeetingCore {
public:
    using CMeetingCore::CMeetingCore;
    int Send(uint32_t channel, const void* data, uint32_t length, int32_t) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (channel == ClientMeetingDealer::kChannel)
            sent.emplace_back(bytes, bytes + length);
        else if (channel == ClientLoginDealer::kChannel)
            sentToLogin.emplace_back(bytes, bytes + length);
        return 0;
    }
    std::vector<std::vector<uint8_t>> sent, sentToLogin;
};

// A running core under the current locale, with what it sends kept. Like the main window's message box
// and note window, it is given texts in the system code page.
struct Sender {
    CoreFakeWorld world;
    FakeUi ui{world};
    ClientConfig config{std::filesystem::path()};
    SentTextCore core{config, FakeParts(world, ui)};
    Sender() { core.SetRunning(true); }
    static std::string Bytes(const std::string& utf8) {
        return FromUtf8(utf8, CodePageInfo::Instance().SystemCodePage());
    }
};

// What a receiver shows, and the code page the record or note told it to read it in.
struct Received {
    std::string text;
    int codePage = 0;
};

// Sends utf8 as a meeting text under the current locale, then reads the record back as a receiver whose
// own system code page is receiverCodePage.
Received TextRoundTrip(const std::string& utf8, int receiverCodePage) {
    Sender sender;
    const std::string bytes = Sender::Bytes(utf8);
    sender.core.SendText(static_cast<int>(bytes.size()), bytes.data());
    if (sender.core.sent.size() != 1) return {"(nothing sent)"};
    const std::vector<uint8_t>& record = sender.core.sent[0];
    const uint32_t language = GetLE32(record.data() + MeetingHeader::kSize);
    CodePageInfo::Instance().SetSystemCodePage(receiverCodePage);
    sender.core.ClientMeetingDealer::OnReceive(record.data(), static_cast<uint32_t>(record.size()));
    const std::vector<std::string> lines = sender.ui.Lines();
    return {lines.empty() ? "(nothing shown)" : lines.back(), CodePageInfo::CodePageOfTextLanguage(language)};
}

// Sends utf8 as a note to another user under the current locale, then reads the relayed bytes as a
// receiver whose own system code page is receiverCodePage: the prefix names the code page, else its own.
Received NoteRoundTrip(const std::string& utf8, int receiverCodePage) {
    Sender sender;
    const std::string bytes = Sender::Bytes(utf8);
    const auto& sent = sender.core.sentToLogin;
    if (sender.core.SendNote(2002, bytes.data(), static_cast<int>(bytes.size())) != 0 || sent.size() != 1)
        return {"(nothing sent)"};
    LoginPacket packet;
    const uint8_t* note = nullptr;
    uint32_t length = 0;
    if (!LoginPacket::Read(sent[0].data(), sent[0].size(), &packet) || !packet.Relay(&note, &length))
        return {"(no relay)"};
    CodePageInfo::Instance().SetSystemCodePage(receiverCodePage);
    const NotePrefix prefix = ReadNotePrefix(note, length);
    const std::string_view text(reinterpret_cast<const char*>(note) + prefix.skipped,
                                length - prefix.skipped);
    return {ToUtf8(text, static_cast<int>(prefix.codePage)), static_cast<int>(prefix.codePage)};
}

// Sends a text of each locale's language with roundTrip, each sender in a fresh process (where the
// code-page service first sees its locale), to receivers on 936 and on 932: the text arrives unchanged,
// read in the sender's code page, which follows the locale unless the setting names another.
void ExpectEveryLocaleArrivesUnchanged(Received (*roundTrip)(const std::string&, int)) {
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
        {"en_GB.UTF-8", nullptr, "Alice now holds the main place.", 936},
        {"de_DE.UTF-8", nullptr, "Guten Tag, alle zusammen.", 936},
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
                    const Received got = roundTrip(c.text, receiver);
                    std::fprintf(stderr, "code page %d, read in %d, received \"%s\"\n", sender, got.codePage,
                                 got.text.c_str());
                    std::_Exit(sender == c.codePage && got.codePage == sender && got.text == c.text ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "")
                << c.locale << " to a receiver on " << receiver;
        }
    }
}

TEST(MeetingTextDeathTest, TextsOfEveryLocaleReachTheReceiverUnchanged) {
    ExpectEveryLocaleArrivesUnchanged(TextRoundTrip);
}

TEST(MeetingTextDeathTest, NotesOfEveryLocaleReachTheReceiverUnchanged) {
    ExpectEveryLocaleArrivesUnchanged(NoteRoundTrip);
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
