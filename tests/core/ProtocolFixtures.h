#pragma once
// The hand-written byte fixtures of the protocol records (tests/fixtures/*.hex) for the protocol tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HexFixture.h"

// A fixture frame's payload: the bytes after its 12-byte frame header.
inline std::vector<uint8_t> FixturePayload(const std::string& name) {
    std::vector<uint8_t> frame;
    std::string error;
    EXPECT_TRUE(
        fixtures::LoadHex(std::string(PARLEVO_SOURCE_DIR) + "/tests/fixtures/" + name, &frame, &error))
        << error;
    return frame.size() < 12 ? std::vector<uint8_t>{} : std::vector<uint8_t>(frame.begin() + 12, frame.end());
}
