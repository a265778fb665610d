#pragma once
// The one table of the encodings a viewer can choose: number, log name, whether the encoder is kept for
// the life of the viewer (compression streams that the viewer keeps state for), and how to make it.
// A new encoding plugs in by adding its row in EncoderFactory.cpp.
#include <cstdint>
#include <memory>

#include "scrEncoder.h"

struct EncoderKind {
    int32_t encoding;
    const char* requestedLog;  // "Hextile encoder requested"
    bool kept;
    std::unique_ptr<scrEncoder> (*make)();
};

// The row of `encoding`, or null for a number no encoder serves (CopyRect and pseudo-encodings included).
const EncoderKind* FindEncoderKind(int32_t encoding);
