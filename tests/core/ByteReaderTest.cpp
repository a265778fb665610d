/*
 * Checks the byte reader and the fixed-order load and store helpers on small arrays, above all
 * that a read past the end fails and that the failure sticks.
 */
#include <gtest/gtest.h>

#include "base/ByteOrder.h"

TEST(ByteReader, ReadsFieldsInBothOrdersAndFailsPastTheEnd) {
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x12, 0x34, 0x78, 0x56, 0x34, 0x12, 0xAA};
    // The reads below take 1 + 2 + 2 + 4 = 9 of the ten bytes, which leaves one for the failing
    // LE16.
    ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U8(), 0x01);
    EXPECT_EQ(r.LE16(), 0x1234);
    EXPECT_EQ(r.BE16(), 0x1234);
    EXPECT_EQ(r.LE32(), 0x12345678u);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 1u);
    EXPECT_EQ(r.LE16(), 0);  // one byte left: fails, nothing consumed
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U8(), 0);  // stays failed
    EXPECT_EQ(r.Position(), 9u);
}

TEST(ByteReader, CopiesAndViewsOnlyWhatIsThere) {
    const uint8_t bytes[] = {1, 2, 3};
    uint8_t out[4] = {9, 9, 9, 9};
    ByteReader r(bytes, sizeof bytes);
    // Four bytes are asked of three: the copy is refused as a whole, so out[0] keeps its 9.
    EXPECT_FALSE(r.Bytes(out, 4));
    EXPECT_EQ(out[0], 9);
    ByteReader s(bytes, sizeof bytes);
    ASSERT_NE(s.View(2), nullptr);
    EXPECT_EQ(s.View(2), nullptr);
    EXPECT_FALSE(s.Ok());
    // A null buffer counts as empty whatever length comes with it.
    ByteReader empty(nullptr, 5);
    EXPECT_FALSE(empty.Skip(1));
}

TEST(ByteOrder, StoresRoundTrip) {
    uint8_t b[4];
    PutLE32(b, 0xA1B2C3D4u);
    EXPECT_EQ(b[0], 0xD4);
    EXPECT_EQ(GetLE32(b), 0xA1B2C3D4u);
    PutU32BE(b, 0xA1B2C3D4u);
    EXPECT_EQ(b[0], 0xA1);
    EXPECT_EQ(GetU32BE(b), 0xA1B2C3D4u);
    PutLE16(b, 0xBEEF);
    EXPECT_EQ(GetLE16(b), 0xBEEF);
    PutU16BE(b, 0xBEEF);
    EXPECT_EQ(GetU16BE(b), 0xBEEF);
}
