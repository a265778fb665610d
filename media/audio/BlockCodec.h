#pragma once
// The coder the audio source and the jitter buffers use, behind a small interface so that the audio
// paths can be driven with another coder in tests: the program's is the 20 ms iLBC glue.
#include <memory>

#include "IlbcDecoder.h"
#include "IlbcEncoder.h"

class BlockEncoder {
public:
    virtual ~BlockEncoder() = default;
    // 160 samples into one frame at out; the bytes written.
    virtual int Encode(const short* samples, unsigned char* out) = 0;
};

class BlockDecoder {
public:
    virtual ~BlockDecoder() = default;
    // mode 1 decodes the frame; mode 0 conceals a missing one. 160 samples into out; returns 160.
    virtual int Decode(short* out, const unsigned char* frame, int mode) = 0;
};

class IlbcBlockEncoder final : public BlockEncoder {
public:
    int Encode(const short* samples, unsigned char* out) override { return codec_.Encode(samples, out); }

private:
    IlbcEncoder codec_;
};

class IlbcBlockDecoder final : public BlockDecoder {
public:
    int Decode(short* out, const unsigned char* frame, int mode) override {
        return codec_.Decode(out, frame, mode);
    }

private:
    IlbcDecoder codec_{true};
};
