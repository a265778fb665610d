/*
 * Checks how the client's settings are read from client.ini, written back, and how the passwords
 * in them are protected. Tests write a file into a folder of their own, construct a ClientConfig
 * on it and look at its fields or at the file that Save produces. A ClientConfig also saves when
 * it is destroyed, so the life of each object matters: one that lives too long overwrites the file
 * a later step has prepared. The key that seals the passwords is in user.key in the data folder,
 * outside the tests' own folders, and so is shared between them.
 */
#include "meeting/ClientConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "base/Radix64Codec.h"
#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;

// Every key in the order of saving, with its default, written out from the table of the file format.
const char* const kDefaultLines[] = {
    "cap_device:0",
    "cap_width:320",
    "cap_height:240",
    "userid:0",
    "run_wiz:0",
    "first_run:0",
    "language:1033",
    "version:",
    "tcp_port:2000",
    "udp_port:2001",
    "auto_login:0",
    "auto_meeting:",
    "auto_loginame:",
    "auto_id:0",
    "skin:0",
    "video_quality:10",
    "framerate:8",
    "keyrate:3",
    "use_proxy:0",
    "udp_sound:1",
    "auto_fixsrc:1",
    "retry_time:0",
    "decoder_protocol:",
    "decoder_paudrate:",
    "decoder_com:",
    "decoder_addr:",
    "min_icon:0",
    "addsystime:0",
    "enter_videofile:enter.wav",
    "msg_videofile:msg.wav",
    "dx_draw:1",
    "max_flux:2000",
    "enter_meeting_tip:0",
    "reg_url:",
    "preview_framerate:30",
    "help:help.chm",
    "show_autoserver:0",
    "forbid_auto_id:0",
    "vad:0",
    "noise_suppressor:0",
    "media_quality:10",
    "media_framerate:8",
    "display_url:",
    "wait_url:",
    "smtp_server:",
    "directory_host:localhost",
    "pwd:",
    "proxy_addr:",
    "proxy_port:0",
    "proxy_user:",
    "proxy_pwd:",
    "server0:localhost",
    "server1:",
    "server2:",
    "server3:",
    "server4:",
    "server5:",
    "server6:",
    "server7:",
};

// A configuration with every key away from its default; passwords are filled in by the test.
const char* const kFullLines[] = {
    "cap_device:1",
    "cap_width:640",
    "cap_height:480",
    "userid:4000000000",
    "run_wiz:1",
    "first_run:0",
    "language:1041",
    "version:2.5.1",
    "tcp_port:3000",
    "udp_port:3001",
    "auto_login:1",
    "auto_meeting:Room 7 ",
    "auto_loginame:alice",
    "auto_id:1",
    "skin:2",
    "video_quality:7",
    "framerate:15",
    "keyrate:5",
    "use_proxy:1",
    "udp_sound:0",
    "auto_fixsrc:0",
    "retry_time:3",
    "decoder_protocol:pelco-d",
    "decoder_paudrate:9600",
    "decoder_com:COM2",
    "decoder_addr:1",
    "min_icon:1",
    "addsystime:1",
    "enter_videofile:in.wav",
    "msg_videofile:note.wav",
    "dx_draw:0",
    "max_flux:512",
    "enter_meeting_tip:1",
    "reg_url:http://example.net/reg",
    "preview_framerate:25",
    "help:manual.chm",
    "show_autoserver:1",
    "forbid_auto_id:1",
    "vad:1",
    "noise_suppressor:1",
    "media_quality:4",
    "media_framerate:-12",
    "display_url:http://example.net/show",
    "wait_url:http://example.net/wait",
    "smtp_server:mail.example.net:2525",
    "directory_host:directory.example.net",
    "pwd:",
    "proxy_addr:10.0.0.1",
    "proxy_port:1080",
    "proxy_user:bob",
    "proxy_pwd:",
    "server0:a.example",
    "server1:b.example",
    "server2:s2",
    "server3:s3",
    "server4:s4",
    "server5:s5",
    "server6:s6",
    "server7:s7",
};

// Ends every line with CR LF, the last one included, because the text is compared byte for byte
// with a saved file.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The reverse of Joined. The line end after the last line yields no empty entry, so the size of
// the result is the number of keys saved.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Encodes a password in the unsealed Radix64 form that the reader still accepts for "pwd". The
// variable length carries the password's size into Encode and the encoded size out, and the text
// is cut to that.
std::string OldFormPassword(const std::string& password) {
    std::string text(static_cast<size_t>(Radix64Codec::EncodedLength(static_cast<int>(password.size()))) + 1,
                     '\0');
    int length = static_cast<int>(password.size());
    EXPECT_TRUE(Radix64Codec().Encode(password.data(), text.data(), &length));
    text.resize(static_cast<size_t>(length));
    return text;
}

class ClientConfigTest : public ::testing::Test {
protected:
    // The locale is set again for every test because the first-run test switches it to Korean, and
    // an environment variable lasts for the whole process.
    void SetUp() override {
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        folder = plat::DataFolder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void WriteConfig(const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a ClientConfig reads it.
        std::ofstream(folder / "client.ini", std::ios::binary) << text;
    }
    // A missing file reads as an empty text, which the first test uses to show that nothing was
    // written.
    std::string ReadConfig() const {
        std::ifstream in(folder / "client.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file Save writes for these fields, read back.
    std::vector<std::string> Saved(const ClientConfig& config) {
        EXPECT_TRUE(config.Save());
        return Lines(ReadConfig());
    }
    std::vector<std::string> Defaults() const { return {std::begin(kDefaultLines), std::end(kDefaultLines)}; }

    // Two devices make 0 and 1 the valid values of cap_device.
    static ClientConfig::VideoDeviceLister TwoDevices() {
        return [] { return std::vector<std::string>{"Camera one", "Camera two"}; };
    }

    fs::path folder;
};

TEST_F(ClientConfigTest, MissingFileGivesDefaultsAndSaveWritesEveryKeyInOrder) {
    ClientConfig config(folder);
    EXPECT_EQ(config.folder, folder);
    EXPECT_EQ(ReadConfig(), "") << "nothing is written before a save";
    EXPECT_TRUE(config.Save());
    EXPECT_EQ(ReadConfig(), Joined(Defaults())) << "saved lines end with CR LF";

    struct stat st {};
    ASSERT_EQ(::stat((folder / "client.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file is left beside client.ini";
    EXPECT_EQ(config.cap_format, ClientConfig::kCaptureFormatRgb24);
}

TEST_F(ClientConfigTest, FileEdgeCases) {
    struct Case {
        const char* what;
        std::string file;
        std::function<void(const ClientConfig&)> check;
    };
    const Case cases[] = {
        {"one line changes one value", "tcp_port:3000",
         [&](const ClientConfig& c) {
             std::vector<std::string> expected = Defaults();
             // Entry 8 of the default lines is tcp_port; a key added before it shifts this index.
             expected[8] = "tcp_port:3000";
             EXPECT_EQ(Saved(c), expected);
         }},
        {"a line holding ';' is ignored", "udp_port:2100 ; changed\n",
         [](const ClientConfig& c) { EXPECT_EQ(c.udp_port, 2001); }},
        {"not a number keeps the default", "cap_width:abc\ncap_height: 200\nkeyrate:4x\nmax_flux:\n",
         [](const ClientConfig& c) {
             // The whole rest of the line must be the number. "abc", the leading space in " 200",
             // the tail in "4x" and an empty text are each refused, and the default stays.
             EXPECT_EQ(c.cap_width, 320);
             EXPECT_EQ(c.cap_height, 240);
             EXPECT_EQ(c.keyrate, 3);
             EXPECT_EQ(c.max_flux, 2000);
         }},
        {"signs and limits", "vad:+5\nskin:-7\nmin_icon:+-1\nretry_time:2147483648\nuserid:4294967295\n",
         [](const ClientConfig& c) {
             // One sign is taken, so +5 and -7 are read while "+-1" is refused. 2147483648 is one
             // more than a signed 32-bit number holds, so retry_time stays 0; userid is unsigned
             // and takes its largest value, 4294967295.
             EXPECT_EQ(c.vad, 5);
             EXPECT_EQ(c.skin, -7);
             EXPECT_EQ(c.min_icon, 0);
             EXPECT_EQ(c.retry_time, 0);
             EXPECT_EQ(c.userid, 4294967295u);
         }},
        {"an unsigned number takes no minus sign", "userid:-1\n",
         [](const ClientConfig& c) { EXPECT_EQ(c.userid, 0u); }},
        {"texts keep their spaces; CR before LF is dropped", "auto_meeting: two  words \r\nversion:1.0\r\n",
         [](const ClientConfig& c) {
             EXPECT_EQ(c.auto_meeting, " two  words ");
             EXPECT_EQ(c.version, "1.0");
         }},
        {"a key matches anywhere in a line", "## auto_login:1 ##\n",
         [](const ClientConfig& c) { EXPECT_EQ(c.auto_login, 0) << "the rest of the line is \" ##\""; }},
        {"the first line holding the key wins", "forbid_auto_id:1\nauto_id:0\n",
         [](const ClientConfig& c) {
             // The search for "auto_id:" stops at the first line and takes the 1 after the match,
             // although the key's own line says 0.
             EXPECT_EQ(c.auto_id, 1) << "\"auto_id:\" stands inside \"forbid_auto_id:\"";
             EXPECT_EQ(c.forbid_auto_id, 1);
         }},
        {"an empty first server gets the default host", "server0:\nserver3:third\n",
         [](const ClientConfig& c) {
             // Only the first server falls back to a host; the default lines show that the others
             // may stay empty.
             EXPECT_EQ(c.server[0], ClientConfig::kDefaultServer);
             EXPECT_EQ(c.server[3], "third");
         }},
        {"ports outside 1..65535 keep their defaults", "tcp_port:65536\nudp_port:0\nproxy_port:-1\n",
         [](const ClientConfig& c) {
             // 65536 is one past the largest port and is not clamped to 65535: a refused port
             // keeps the default of its own key.
             EXPECT_EQ(c.tcp_port, 2000);
             EXPECT_EQ(c.udp_port, 2001);
             EXPECT_EQ(c.proxy_port, 0);
         }},
        {"ports at the ends of the range", "tcp_port:65535\nudp_port:1\nproxy_port:1080\n",
         [](const ClientConfig& c) {
             EXPECT_EQ(c.tcp_port, 65535);
             EXPECT_EQ(c.udp_port, 1);
             EXPECT_EQ(c.proxy_port, 1080);
         }},
        {"no line feed at the end", "cap_height:100",
         [](const ClientConfig& c) { EXPECT_EQ(c.cap_height, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteConfig(c.file);
        // A fresh object for each case. It saves over client.ini when the round ends, which does
        // no harm because the next round writes the file anew.
        ClientConfig config(folder);
        c.check(config);
    }
}

TEST_F(ClientConfigTest, FirstRunKeepsTheUsersLanguageAndIsSavedAsZero) {
    ::setenv("LC_ALL", "ko_KR.UTF-8", 1);
    WriteConfig("first_run:1\nlanguage:1033\n");
    ClientConfig config(folder);
    EXPECT_EQ(config.first_run, 1);
    // On a first run the language comes from the locale and not from the file: ko_KR gives 0x412,
    // which is 1042, in place of the 1033 written above. The object keeps first_run at 1 while the
    // saved file gets 0, so the next start is not a first run again.
    EXPECT_EQ(config.language, 0x412u);
    const std::vector<std::string> saved = Saved(config);
    EXPECT_EQ(saved[5], "first_run:0");
    EXPECT_EQ(saved[6], "language:1042");
}

TEST_F(ClientConfigTest, HandWrittenKeyOrderIsFixedBySaving) {
    WriteConfig("preview_framerate:15\nframerate:12\n");
    ClientConfig config(folder);
    // "preview_framerate:" contains "framerate:", and its line stands first, so framerate takes
    // the 15 and never sees its own 12.
    EXPECT_EQ(config.framerate, 15) << "the first line containing \"framerate:\"";
    EXPECT_EQ(config.preview_framerate, 15);
    config.framerate = 12;
    ASSERT_TRUE(config.Save());
    // Save writes framerate before preview_framerate and media_framerate. The search for
    // "framerate:" now meets its own line first, and the three values no longer mix.
    ClientConfig again(folder);
    EXPECT_EQ(again.framerate, 12);
    EXPECT_EQ(again.preview_framerate, 15);
    EXPECT_EQ(again.media_framerate, 8);
}

TEST_F(ClientConfigTest, CaptureDeviceMustBeOneOfThoseFound) {
    struct Case {
        const char* line;
        bool devices;
        int expected;
    } cases[] = {
        {"cap_device:1", true, 1},  {"cap_device:2", true, 0},  {"cap_device:5", true, 0},
        {"cap_device:-1", true, 0}, {"cap_device:1", false, 0},
    };
    // Devices count from 0, so with two of them 2 is the first value out of range and falls back
    // to 0, as -1 does. Without a lister the count is 0, and even 1 is refused.
    for (const Case& c : cases) {
        WriteConfig(c.line);
        // An empty function stands for having no device lister at all.
        ClientConfig config(folder, c.devices ? TwoDevices() : ClientConfig::VideoDeviceLister{});
        EXPECT_EQ(config.cap_device, c.expected)
            << c.line << (c.devices ? " with two devices" : " with none");
        EXPECT_EQ(config.cap_device_count, c.devices ? 2 : 0);
    }
    ClientConfig config(folder, TwoDevices());
    EXPECT_EQ(config.cap_device_names, (std::vector<std::string>{"Camera one", "Camera two"}));
}

TEST_F(ClientConfigTest, FullConfigurationRoundTrip) {
    std::vector<std::string> lines(std::begin(kFullLines), std::end(kFullLines));
    // Positions in kFullLines. They are handled apart because the text of a sealed password
    // differs from what was read and changes with every save.
    const size_t pwdLine = 46, proxyPwdLine = 50;
    // pwd comes in its Radix64 form and proxy_pwd as plain text, and both must leave sealed. The
    // ';' in the password could not stand bare in the file, since a line holding one is ignored.
    lines[pwdLine] = "pwd:" + OldFormPassword("s3cret;#pass");
    lines[proxyPwdLine] = "proxy_pwd:pr0xy pass";
    WriteConfig(Joined(lines));

    std::vector<std::string> first;
    {
        // The inner block ends this object, and with it the save in its destructor, before the
        // next one reads the file. Otherwise it would write over the later save when the test
        // ends.
        ClientConfig config(folder, TwoDevices());
        EXPECT_EQ(config.pwd, "s3cret;#pass");
        EXPECT_EQ(config.proxy_pwd, "pr0xy pass");
        EXPECT_EQ(config.userid, 4000000000u);
        EXPECT_EQ(config.auto_meeting, "Room 7 ");
        EXPECT_EQ(config.media_framerate, -12);
        EXPECT_EQ(config.smtp_server, "mail.example.net:2525");
        EXPECT_EQ(config.directory_host, "directory.example.net");
        first = Saved(config);
    }
    ClientConfig again(folder, TwoDevices());
    EXPECT_EQ(again.pwd, "s3cret;#pass");
    EXPECT_EQ(again.proxy_pwd, "pr0xy pass");
    // Saving the reread settings must give the same lines again, passwords apart, so that nothing
    // drifts from one save to the next.
    const std::vector<std::string> second = Saved(again);

    ASSERT_EQ(first.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == pwdLine || i == proxyPwdLine) continue;
        EXPECT_EQ(first[i], lines[i]);
        EXPECT_EQ(second[i], lines[i]);
    }
    for (size_t i : {pwdLine, proxyPwdLine}) {
        // rfind with position 0 tests whether the line starts with the prefix; "sbx1$" marks the
        // sealed form. The two checks after it make sure that no readable part of either password
        // is left.
        EXPECT_EQ(first[i].rfind(i == pwdLine ? "pwd:sbx1$" : "proxy_pwd:sbx1$", 0), 0u) << first[i];
        EXPECT_EQ(first[i].find("s3cret"), std::string::npos);
        EXPECT_EQ(first[i].find("pr0xy"), std::string::npos);
        EXPECT_NE(first[i], second[i]) << "every save seals with a fresh nonce";
    }
    struct stat st {};
    // The key is as sensitive as the passwords it seals, so its file too must be readable and
    // writable by its owner alone.
    ASSERT_EQ(::stat((plat::DataFolder() / "user.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An unsealed pwd must decode as Radix64 or it is read as empty, while an unsealed proxy_pwd is
// taken as it stands. A decoded password is cut to 511 bytes and ends at a NUL, so "ab", NUL, "cd"
// gives "ab". A sealed text that cannot be opened gives an empty password and never its raw text.
TEST_F(ClientConfigTest, OldAndForeignPasswordForms) {
    struct Case {
        const char* what;
        std::string pwd, proxyPwd;
        std::string expectedPwd, expectedProxyPwd;
        // clang-format off
    } cases[] = {
        {"old forms", OldFormPassword("hunter2"), "plain", "hunter2", "plain"},
        {"an old form that does not decode", "not radix", "", "", ""},
        {"old form longer than 511", OldFormPassword(std::string(600, 'p')), "", std::string(511, 'p'), ""},
        {"old form with a NUL", OldFormPassword(std::string("ab\0cd", 5)), "", "ab", ""},
        {"protected form of another key", "sbx1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "sbx1$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "", ""},
        {"protected form, damaged", "sbx1$***", "sbx1$", "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteConfig("pwd:" + c.pwd + "\nproxy_pwd:" + c.proxyPwd + "\n");
        ClientConfig config(folder);
        EXPECT_EQ(config.pwd, c.expectedPwd);
        EXPECT_EQ(config.proxy_pwd, c.expectedProxyPwd);
        config.pwd.clear();
        config.proxy_pwd.clear();
    }
}

// While the key cannot be used the passwords read as empty, yet Save has to put the stored sealed
// lines back unchanged. Writing the empty values instead would lose passwords that work again once
// the key is repaired.
TEST_F(ClientConfigTest, AnUnusableKeyFileLeavesTheStoredPasswordsAsTheyAre) {
    const fs::path key = plat::DataFolder() / "user.key";
    {
        ClientConfig config(folder);
        config.pwd = "alpha";
        config.proxy_pwd = "beta";
        ASSERT_TRUE(config.Save());
    }
    // Returns the first line that starts with the prefix, or an empty text. Matching at position 0
    // keeps "pwd:" from finding the "proxy_pwd:" line.
    auto line = [&](const char* prefix) {
        for (const std::string& l : Lines(ReadConfig()))
            if (l.rfind(prefix, 0) == 0) return l;
        return std::string();
    };
    ASSERT_EQ(line("pwd:").rfind("pwd:sbx1$", 0), 0u);
    std::string keyBytes;
    {
        std::ifstream in(key, std::ios::binary);
        keyBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Removing first matters for the symbolic link: remove takes away the link itself, and the
    // bytes then go into a new plain file. The mode must be narrowed afterwards, since a new file
    // may be readable by others, and such a key is refused.
    auto restore = [&] {
        fs::remove(key);
        std::ofstream(key, std::ios::binary) << keyBytes;
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    };
    struct Case {
        const char* what;
        std::function<void()> breakKey;
    } cases[] = {
        {"readable by others", [&] { fs::permissions(key, fs::perms::others_read, fs::perm_options::add); }},
        {"a symbolic link",
         [&] {
             // The link leads to the intact key, so it is the link itself that has to be refused,
             // not the contents behind it.
             fs::rename(key, key.string() + ".real");
             fs::create_symlink(key.string() + ".real", key);
         }},
        {"damaged", [&] { fs::resize_file(key, keyBytes.size() / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read again in every round, because the object called mended saves when it is destroyed
        // and seals with a fresh nonce, so the lines differ from those of the round before.
        const std::string sealedPwd = line("pwd:"), sealedProxy = line("proxy_pwd:");
        c.breakKey();
        {
            ClientConfig config(folder);
            EXPECT_EQ(config.pwd, "");
            EXPECT_EQ(config.proxy_pwd, "");
            EXPECT_TRUE(config.Save()) << "no new password: nothing to protect";
            EXPECT_EQ(line("pwd:"), sealedPwd);
            EXPECT_EQ(line("proxy_pwd:"), sealedProxy);
            // A new password does need the key. Save must then report failure and leave the old
            // sealed line in place, not store "gamma" unprotected.
            config.pwd = "gamma";
            EXPECT_FALSE(config.Save()) << "a new password that cannot be protected";
            EXPECT_EQ(line("pwd:"), sealedPwd);
            // The destructor saves once more. With pwd empty again there is nothing new to
            // protect, and the stored line survives for the check after the key is restored.
            config.pwd.clear();
        }
        // Only the link case creates this file; in the other rounds remove finds nothing and does
        // no harm.
        fs::remove(key.string() + ".real");
        restore();
        ClientConfig mended(folder);
        EXPECT_EQ(mended.pwd, "alpha");
        EXPECT_EQ(mended.proxy_pwd, "beta");
    }
}

// A key is found anywhere in a line and the first match wins, so a text that holds the name of
// another key could be read as that key's value. Save drops line breaks from a text, and stores an
// empty one where it would be taken for another setting.
TEST_F(ClientConfigTest, TextsCannotSplitTheirLineOrPoseAsOtherKeys) {
    {
        ClientConfig config(folder);
        config.auto_loginame = "eve\r\nuse_proxy:1";       // from the command line
        config.auto_meeting = "weekly\nsync\r";            // plain line breaks
        config.decoder_com = "COM1 server0:evil.example";  // would be read as the first server
        config.version = "cap_width:1";                    // a key saved earlier: harmless
        config.decoder_protocol = "pelco;d";               // its line is skipped when read
        config.decoder_addr = "decoder_protocol:evil";     // would be read in its place
        ASSERT_TRUE(config.Save());
    }
    // The count stays that of the default lines, so no text has added a line of its own.
    EXPECT_EQ(Lines(ReadConfig()).size(), std::size(kDefaultLines));
    ClientConfig config(folder);
    EXPECT_EQ(config.auto_meeting, "weeklysync");
    // Without its line break the text would be "eveuse_proxy:1". Its line comes before that of
    // use_proxy and would be found first, so an empty text is saved instead.
    EXPECT_EQ(config.auto_loginame, "");
    EXPECT_EQ(config.use_proxy, 0);
    EXPECT_EQ(config.decoder_com, "");
    EXPECT_EQ(config.server[0], ClientConfig::kDefaultServer);
    EXPECT_EQ(config.version, "cap_width:1");
    EXPECT_EQ(config.cap_width, 320);
    EXPECT_EQ(config.decoder_protocol, "") << "a line holding \";\" is not read";
    // decoder_protocol is saved earlier, but its line is skipped for the ';', and the search would
    // go on to this one. Being earlier in the file is therefore no protection here, and the text
    // is dropped.
    EXPECT_EQ(config.decoder_addr, "");
}

TEST_F(ClientConfigTest, DestructionSavesAndSaveKeepsTheCurrentFolder) {
    const fs::path cwd = fs::current_path();
    {
        ClientConfig config(folder);
        config.tcp_port = 4242;
    }
    EXPECT_EQ(fs::current_path(), cwd);
    // No call to Save was made above: the 4242 reached the file through the destructor at the end
    // of the block.
    EXPECT_EQ(ClientConfig(folder).tcp_port, 4242);

    // Neither folder exists, and Save does not make them; it has to report the failure.
    ClientConfig nowhere(folder / "missing" / "folder");
    EXPECT_FALSE(nowhere.Save()) << "a file that cannot be written is not reported as saved";

    // Without a data folder the configuration keeps its defaults and touches no other folder.
    fs::current_path(folder);
    // An empty folder must not turn into a path relative to the current one, where a client.ini
    // does exist.
    EXPECT_EQ(ClientConfig(fs::path()).tcp_port, 2000) << "the client.ini of the current folder says 4242";
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(cwd);
}

}  // namespace
