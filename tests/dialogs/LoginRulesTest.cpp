// The login dialog's rules: the user id's form, the recent servers, the servers offered and the dotted
// form of a chosen server.
#include <gtest/gtest.h>

#include "LoginRules.h"

namespace {

TEST(LoginRules, UserIdIsAWholeDecimalOfAtLeast2000) {
    const std::pair<const char*, uint32_t> good[] = {
        {"2000", 2000}, {"4294967295", 4294967295u}, {"0002001", 2001}};
    for (auto [text, id] : good) {
        uint32_t out = 0;
        EXPECT_TRUE(ParseUserId(text, &out)) << text;
        EXPECT_EQ(out, id) << text;
    }
    // The refused texts fail for their form or their range. "0x7D0" is 2000 in hex and still
    // refused, and "4294967296" is 2^32, one more than a uint32_t holds, so a parser that let it
    // wrap would read 0.
    for (const char* text : {"1999", "", " 2000", "2000 ", "+2000", "-2000", "20a0", "4294967296",
                             "99999999999", "0x7D0", "2000.0"}) {
        // The 7 is a marker: a refused text must leave the caller's value untouched.
        uint32_t out = 7;
        EXPECT_FALSE(ParseUserId(text, &out)) << text;
        EXPECT_EQ(out, 7u) << text;
    }
}

TEST(LoginRules, AKnownServerChangesPlacesWithTheFirst) {
    std::array<std::string, 8> servers{"a", "b", "c", "d", "", "", "", ""};
    // "d" at index 3 trades places with "a" at index 0, while "b" and "c" keep their places.
    UseRecentServer(servers, "d");
    EXPECT_EQ(servers, (std::array<std::string, 8>{"d", "b", "c", "a", "", "", "", ""}));
    // A server that is already first trades with itself, so a second use changes nothing.
    UseRecentServer(servers, "d");
    EXPECT_EQ(servers[0], "d");
    EXPECT_EQ(servers[3], "a");
}

TEST(LoginRules, ANewServerPushesTheListDownAndDropsTheEighth) {
    std::array<std::string, 8> servers{"1", "2", "3", "4", "5", "6", "7", "8"};
    UseRecentServer(servers, "new");
    EXPECT_EQ(servers, (std::array<std::string, 8>{"new", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST(LoginRules, ServersOfferedSkipEmptyEntriesAndAddFindServerOnce) {
    const std::array<std::string, 8> servers{"a", "", "b", "", "", "", "", ""};
    EXPECT_EQ(ServerChoices(servers, false, "Find"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ServerChoices(servers, true, "Find"), (std::vector<std::string>{"a", "b", "Find"}));
    const std::array<std::string, 8> stored{"Find", "a", "", "", "", "", "", ""};
    // "Find" is already among the stored servers, so asking for it adds no second entry.
    EXPECT_EQ(ServerChoices(stored, true, "Find"), (std::vector<std::string>{"Find", "a"}));
    EXPECT_EQ(ServerChoices(stored, false, "Find"), (std::vector<std::string>{"Find", "a"}));
}

TEST(LoginRules, DottedAddressPutsTheLowestByteFirst) {
    // From the lowest byte up, 0x0500000A holds 0A, 00, 00, 05, which reads 10.0.0.5.
    EXPECT_EQ(DottedAddress(0x0500000A), "10.0.0.5");
    EXPECT_EQ(DottedAddress(0x0100007F), "127.0.0.1");
}

TEST(LoginRules, OnlyWebAddressesOpenAsTheSignUpPage) {
    for (const char* url : {"http://example.test/join", "HTTPS://example.test", "https://x"})
        EXPECT_TRUE(IsWebAddress(url)) << url;
    // The scheme alone is not enough, and a leading blank is not trimmed before the check.
    for (const char* url : {"", "http://", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
                            "ftp://example.test", " https://example.test", "--help"})
        EXPECT_FALSE(IsWebAddress(url)) << url;
}

}  // namespace
