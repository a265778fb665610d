/*
 * Checks a codec that turns bytes into text, four symbols for every three bytes. Encoding puts a
 * four-byte length word, low byte first, before the data and pads with zeros to a multiple of
 * three; decoding uses that word to drop the padding. The length argument is the input size on
 * entry and the output size after success. The Encode helper supplies the text for most decoding
 * tests, which cover round trips, short input, small buffers and false length words.
 */
#include "base/Radix64Codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& data) {
    Radix64Codec codec;
    // EncodedLength leaves out the terminator, hence the extra byte; the '#' filling makes a
    // missing terminator visible.
    std::string out(static_cast<size_t>(Radix64Codec::EncodedLength(static_cast<int>(data.size()))) + 1, '#');
    int length = static_cast<int>(data.size());
    EXPECT_TRUE(codec.Encode(data.data(), out.data(), &length));
    EXPECT_EQ(out[static_cast<size_t>(length)], '\0');
    out.resize(static_cast<size_t>(length));
    return out;
}

TEST(Radix64Codec, RoundTripsEveryLength) {
    Radix64Codec codec;
    // The fixed seed gives the same data on every run.
    std::mt19937 rng(7);
    for (int n = 0; n < 70; ++n) {
        std::string data(static_cast<size_t>(n), '\0');
        for (auto& c : data) c = static_cast<char>(rng());
        std::string text = Encode(data);
        // Four length bytes are added and the sum is rounded up to whole groups: n = 2 makes 6
        // bytes and 8 symbols, n = 3 makes 7 bytes and 12 symbols.
        ASSERT_EQ(static_cast<int>(text.size()), 4 * ((n + 4 + 2) / 3));
        std::vector<char> back(static_cast<size_t>(n) + 1);
        int length = static_cast<int>(text.size());
        ASSERT_TRUE(codec.Decode(text.c_str(), back.data(), &length, n + 1));
        ASSERT_EQ(length, n);
        EXPECT_EQ(std::string(back.data(), static_cast<size_t>(n)), data);
    }
}

TEST(Radix64Codec, EmptyDataIsEightSymbolsAndShortTextFails) {
    Radix64Codec codec;
    EXPECT_EQ(Encode("").size(), 8u);
    char out[16];
    // Fewer than two groups cannot hold the four-byte length word, since one group gives only
    // three bytes.
    for (int symbols : {0, 4, 5, 7}) {
        int length = symbols;
        EXPECT_FALSE(codec.Decode("QQQQQQQQ", out, &length, sizeof out)) << symbols;
    }
    int negative = -1;
    EXPECT_FALSE(codec.Encode("x", out, &negative));
    int one = 1;
    EXPECT_FALSE(codec.Encode(nullptr, out, &one));
    // A length whose symbol count would not fit in an int is refused before anything is read.
    static_assert(Radix64Codec::EncodedLength(Radix64Codec::kMaxEncodable) <= 0x7FFFFFFF - 3);
    int huge = Radix64Codec::kMaxEncodable + 1;
    EXPECT_FALSE(codec.Encode("x", out, &huge));
    EXPECT_EQ(huge, Radix64Codec::kMaxEncodable + 1);
}

TEST(Radix64Codec, DecodeRespectsCapacityAndRejectsForeignSymbols) {
    Radix64Codec codec;
    std::string text = Encode("password123");
    char small[4];
    int length = static_cast<int>(text.size());
    EXPECT_FALSE(codec.Decode(text.c_str(), small, &length, sizeof small));
    // A refused call leaves the caller's length unchanged.
    EXPECT_EQ(length, static_cast<int>(text.size()));

    std::string bad = text;
    bad[5] = '*';
    char out[32];
    length = static_cast<int>(bad.size());
    // The buffer is large enough here, so the failure comes from the foreign symbol alone.
    EXPECT_FALSE(codec.Decode(bad.c_str(), out, &length, sizeof out));
}

TEST(Radix64Codec, DeclaredLengthNeverExceedsTheDecodedBytes) {
    Radix64Codec codec;
    // Bytes: 07 00 00 00 | ff ff ff ff 61 62 63 | 00 (padding).
    std::string text =
        Encode(std::string("\xff\xff\xff\xff"
                           "abc",
                           7));
    int length = static_cast<int>(text.size());
    char out[64];
    ASSERT_TRUE(codec.Decode(text.c_str(), out, &length, sizeof out));
    EXPECT_EQ(length, 7);
    // Without the first group the length word reads 00 ff ff ff (0xffffff00): only the five bytes that
    // follow it are taken.
    std::string inner = text.substr(4);
    length = static_cast<int>(inner.size());
    ASSERT_TRUE(codec.Decode(inner.c_str(), out, &length, sizeof out));
    // Nine bytes remain after the cut, four of them the length word. The old padding zero now
    // counts as data, so the result ends with it.
    ASSERT_EQ(length, 5);
    EXPECT_EQ(std::string(out, 5), std::string("\xff"
                                               "abc\0",
                                               5));
}

}  // namespace
