/*
 * Checks sealing of secrets under a per-user key file, and the mapping from locale names to
 * language ids. The first sealing creates the key file, and later calls depend on that same file,
 * so the tests delete it, loosen its mode or append to it and watch whether texts still open. The
 * fixture removes the key before each test. The language tests at the end use no key.
 */
#include "sys/Protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "sys/Paths.h"
#include "sys/UserLanguage.h"

namespace {

namespace fs = std::filesystem;

fs::path KeyFile() {
    return plat::DataFolder() / "user.key";
}

class ProtectTest : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(KeyFile()); }
};

TEST_F(ProtectTest, RoundTripsAnySecretInPlainLineSafeText) {
    // The explicit length 10 keeps the nul and what follows; without it the string would end after
    // three characters.
    const std::string secrets[] = {"", "hunter2", std::string("nul\0inside", 10), "パスワード;#:\r\n",
                                   std::string(10000, 'x')};
    for (const std::string& secret : secrets) {
        std::optional<std::string> text = plat::ProtectForUser(secret);
        ASSERT_TRUE(text);
        EXPECT_TRUE(plat::IsProtectedText(*text));
        // None of these characters may appear, so the text fits on one line of a settings file
        // without being cut or taken for a comment.
        EXPECT_EQ(text->find_first_of(";:\r\n"), std::string::npos) << *text;
        EXPECT_EQ(plat::UnprotectForUser(*text), secret);
        EXPECT_NE(plat::ProtectForUser(secret), text) << "a fresh nonce every time";
    }
    struct stat st {};
    ASSERT_EQ(::stat(KeyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(ProtectTest, AlteredForeignOrUnprotectedTextsDoNotOpen) {
    const std::string text = plat::ProtectForUser("secret").value();
    std::string flipped = text;
    // Picks a letter that differs from the one there: an 'A' becomes 'B', anything else becomes
    // 'A'.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::string cases[] = {"secret",
                                 "",
                                 "sbx1$",
                                 text.substr(0, text.size() - 4),
                                 flipped,
                                 text + "AAAA",
                                 "sbx1$" + std::string(60, '*')};
    // Every case must fail as a whole, whether cut by four characters, lengthened by four or
    // changed in one; no partial secret comes back.
    for (const std::string& c : cases) EXPECT_FALSE(plat::UnprotectForUser(c)) << c;

    // A text sealed under another user's key.
    fs::remove(KeyFile());
    // With the key file gone this call makes a new key, under which the earlier text must not
    // open.
    EXPECT_TRUE(plat::ProtectForUser("other"));
    EXPECT_FALSE(plat::UnprotectForUser(text));
}

TEST_F(ProtectTest, AKeyFileOthersCanReadIsNeitherUsedNorReplaced) {
    const std::string text = plat::ProtectForUser("secret").value();
    ASSERT_EQ(::chmod(KeyFile().c_str(), 0644), 0);
    EXPECT_FALSE(plat::UnprotectForUser(text));
    // Sealing must fail too, since quietly making a new key would leave every earlier text
    // unreadable.
    EXPECT_FALSE(plat::ProtectForUser("x"));
    ASSERT_EQ(::chmod(KeyFile().c_str(), 0600), 0);
    EXPECT_EQ(plat::UnprotectForUser(text), "secret") << "the key was kept";

    // The mode is 0600 again, so only the size, now 37 bytes instead of 32, can cause the refusal.
    std::ofstream(KeyFile(), std::ios::binary | std::ios::app) << "extra";
    EXPECT_FALSE(plat::ProtectForUser("x")) << "a key file of the wrong size is refused";
}

TEST_F(ProtectTest, ConcurrentFirstUsesAgreeOnOneKey) {
    // Sized up front, so each thread writes its own element without a lock and nothing is
    // reallocated.
    std::vector<std::optional<std::string>> texts(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i) {
        threads.emplace_back([&, i] { texts[i] = plat::ProtectForUser("shared" + std::to_string(i)); });
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(texts[i]);
        // Had two threads sealed under different keys, some texts would fail to open with the one
        // key left on disk.
        EXPECT_EQ(plat::UnprotectForUser(*texts[i]), "shared" + std::to_string(i));
    }
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(plat::DataFolder())) {
        // rfind at position 0 is a prefix test, so a leftover such as "user.key.tmp" would be
        // counted as well.
        entries += entry.path().filename().string().rfind("user.key", 0) == 0;
    }
    EXPECT_EQ(entries, 1u) << "no temporary key file is left";
}

TEST(UserLanguage, LocaleNamesToLanguageIds) {
    struct Case {
        const char* locale;
        uint16_t id;
        // clang-format off
    } cases[] = {
        {"zh_CN.UTF-8", 0x804}, {"zh_TW.UTF-8", 0x404}, {"zh_HK", 0xC04}, {"zh", 0x804},  {"en_US.UTF-8", 0x409},
        {"en_GB", 0x809},       {"ja_JP.UTF-8", 0x411}, {"ko_KR", 0x412}, {"de_DE@euro", 0x407},
        {"C", 0x409},           {"POSIX", 0x409},       {"", 0x409},      {"zhx_CN", 0x409}, {"pt_BR", 0x416},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(plat::LanguageIdOfLocale(c.locale), c.id) << c.locale;

    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    ::setenv("LANG", "ko_KR.UTF-8", 1);
    // LC_MESSAGES wins over LANG; once it is unset below, LANG decides and gives the Korean id.
    EXPECT_EQ(plat::DefaultUserLanguageId(), 0x411);
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(plat::DefaultUserLanguageId(), 0x412);
}

}  // namespace
