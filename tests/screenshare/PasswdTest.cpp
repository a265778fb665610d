/*
 * Checks the password code against a separate DES, ReferenceDesEncrypt, which has a test of its
 * own with known vectors. KeyOf turns a password into a 64-bit key, and Load64 and Store64 carry
 * 8-byte blocks to and from the numbers the reference works on, first byte most significant. The
 * other tests cover the obscured stored form and the random challenges.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ReferenceDes.h"
#include "scrPasswd.h"

namespace {

uint64_t Load64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

// The RFB key of a password: its first 8 characters, zero-padded, each byte's bits read least significant
// first; `mirror` false gives the standard DES reading instead.
uint64_t KeyOf(const char* password, bool mirror) {
    uint64_t key = 0;
    size_t n = std::strlen(password);
    for (size_t i = 0; i < 8; ++i) {
        uint8_t b = i < n ? uint8_t(password[i]) : 0;
        if (mirror) {
            uint8_t m = 0;
            // Bit 0 moves to bit 7 and so on: 'a', 0x61, becomes 0x86, so "abc" gives the key
            // 0x8646C60000000000.
            for (int bit = 0; bit < 8; ++bit) m |= uint8_t(((b >> bit) & 1) << (7 - bit));
            b = m;
        }
        key = key << 8 | b;
    }
    return key;
}

void Store64(uint8_t* p, uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = uint8_t(v);
}

}  // namespace

TEST(ReferenceDes, MatchesThePublishedStandardVectors) {
    EXPECT_EQ(ReferenceDesEncrypt(0x133457799BBCDFF1ull, 0x0123456789ABCDEFull), 0x85E813540F0AB405ull);
    EXPECT_EQ(ReferenceDesEncrypt(0, 0), 0x8CA64DE9C1B123A7ull);
}

TEST(scrPasswd, ChallengeResponseUsesLeastSignificantFirstKeyBits) {
    const uint8_t challenge[16] = {0x3b, 0x91, 0x07, 0xe4, 0x5a, 0xc2, 0x18, 0x6f,
                                   0xd0, 0x27, 0x99, 0x4e, 0x81, 0x35, 0xfa, 0x0c};
    const char* password = "abc";
    uint8_t expected[16], standardOrder[16];
    for (int block = 0; block < 2; ++block) {
        // The 16 bytes are two independent blocks enciphered with the same key.
        Store64(expected + 8 * block,
                ReferenceDesEncrypt(KeyOf(password, true), Load64(challenge + 8 * block)));
        Store64(standardOrder + 8 * block,
                ReferenceDesEncrypt(KeyOf(password, false), Load64(challenge + 8 * block)));
    }
    uint8_t buffer[16];
    std::memcpy(buffer, challenge, 16);
    scrPasswd::EncryptChallenge(buffer, password);
    EXPECT_EQ(0, std::memcmp(buffer, expected, 16));
    EXPECT_TRUE(scrPasswd::CheckResponse(challenge, expected, password));
    EXPECT_FALSE(scrPasswd::CheckResponse(challenge, standardOrder, password));
    // DES ignores the lowest bit of each key byte, which after mirroring is the character's top
    // bit, so a change of one ASCII letter still changes the key in use.
    EXPECT_FALSE(scrPasswd::CheckResponse(challenge, expected, "abd"));
}

TEST(scrPasswd, EmptyPasswordWorksWithTheAllZeroWeakKey) {
    uint8_t buffer[16] = {};
    scrPasswd::EncryptChallenge(buffer, "");
    for (int block = 0; block < 2; ++block) EXPECT_EQ(Load64(buffer + 8 * block), 0x8CA64DE9C1B123A7ull);

    ClearPassword text;
    scrPasswd::ToText(scrPasswd::FromClear(""), text);
    EXPECT_STREQ(text.c_str(), "");
}

TEST(scrPasswd, ObscuredFormRoundTripsTheFirstEightCharacters) {
    struct Case {
        const char* clear;
        const char* back;
    } cases[] = {{"abc", "abc"}, {"12345678", "12345678"}, {"longer than eight", "longer t"}, {"", ""}};
    for (const Case& c : cases) {
        scrPasswd::Obscured obscured = scrPasswd::FromClear(c.clear);
        // Compares at most 8 bytes and no further than the terminator, so a short literal is not
        // read past its end.
        EXPECT_NE(0, std::memcmp(obscured.data(), c.clear, std::min<size_t>(8, std::strlen(c.clear) + 1)))
            << c.clear;
        ClearPassword text;
        scrPasswd::ToText(obscured, text);
        EXPECT_STREQ(text.c_str(), c.back);
    }
    // Equal results also show that FromClear adds nothing random: the same eight characters give
    // the same bytes.
    EXPECT_EQ(scrPasswd::FromClear("abcdefgh"), scrPasswd::FromClear("abcdefghXYZ"));
}

TEST(scrPasswd, ChallengesComeFromTheRandomSource) {
    uint8_t a[16], b[16];
    ASSERT_TRUE(scrPasswd::MakeChallenge(a));
    ASSERT_TRUE(scrPasswd::MakeChallenge(b));
    // Two uniform 16-byte draws match with a chance of 1 in 2^128, so equality would point to a
    // fixed source.
    EXPECT_NE(0, std::memcmp(a, b, 16));
}
