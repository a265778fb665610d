// ilbc-tool: codes 16-bit little-endian mono PCM into the iLBC 20 ms storage format ("#!iLBC20\n"
// then 38-byte frames) and back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IlbcDecoder.h"
#include "IlbcEncoder.h"

namespace {

// These nine bytes carry no length, so the number of frames follows from the file size alone.
const std::string kHeader = "#!iLBC20\n";

bool ReadFile(const char* path, std::vector<uint8_t>& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const char* path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

// Returns 1 so that callers can pass the failure straight up as the exit code of main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "ilbc-tool: %s\n", message.c_str());
    return 1;
}

// Output is written only after all blocks are coded, so an unreadable or odd-sized input leaves an
// existing output file untouched. For example, 400 bytes are 200 samples, coded as two blocks into
// 9 + 2 * 38 = 85 bytes. An empty input gives the header alone.
int Encode(const char* inPath, const char* outPath) {
    std::vector<uint8_t> pcm;
    if (!ReadFile(inPath, pcm)) return Fail(std::string("cannot read ") + inPath);
    if (pcm.size() % 2 != 0) return Fail(std::string(inPath) + ": odd length, not 16-bit PCM");
    const size_t samples = pcm.size() / 2;
    std::vector<uint8_t> out(kHeader.begin(), kHeader.end());
    // One encoder takes the blocks in order, so what it keeps from one block is there for the
    // next.
    IlbcEncoder encoder;
    // The last block is completed with silence.
    for (size_t pos = 0; pos < samples; pos += IlbcEncoder::kBlockSamples) {
        short block[IlbcEncoder::kBlockSamples] = {};
        // The second bound stops at the end of the input and leaves the zeros in the rest of the
        // block. Bytes FE FF join to 65534, which the cast to short turns into -2.
        for (size_t i = 0; i < size_t(IlbcEncoder::kBlockSamples) && pos + i < samples; ++i)
            block[i] = short(uint16_t(pcm[2 * (pos + i)] | (pcm[2 * (pos + i) + 1] << 8)));
        uint8_t frame[IlbcEncoder::kFrameBytes];
        encoder.Encode(block, frame);
        out.insert(out.end(), frame, frame + IlbcEncoder::kFrameBytes);
    }
    if (!WriteFile(outPath, out)) return Fail(std::string("cannot write ") + outPath);
    return 0;
}

int Decode(const char* inPath, const char* outPath) {
    std::vector<uint8_t> data;
    if (!ReadFile(inPath, data)) return Fail(std::string("cannot read ") + inPath);
    if (data.size() < kHeader.size() || !std::equal(kHeader.begin(), kHeader.end(), data.begin()))
        return Fail(std::string(inPath) + ": not an iLBC 20 ms file (no \"#!iLBC20\" header)");
    // The header check above keeps this subtraction from wrapping below zero.
    const size_t body = data.size() - kHeader.size();
    if (body % IlbcDecoder::kFrameBytes != 0)
        return Fail(std::string(inPath) + ": truncated frame at the end of the file");
    std::vector<uint8_t> out;
    // Each frame gives 160 samples of two bytes, so the 85-byte file above decodes to 640 bytes,
    // not the original 400: the padding is not marked in the file and comes back as samples.
    out.reserve(body / IlbcDecoder::kFrameBytes * IlbcDecoder::kBlockSamples * 2);
    IlbcDecoder decoder;
    for (size_t pos = kHeader.size(); pos < data.size(); pos += IlbcDecoder::kFrameBytes) {
        short block[IlbcDecoder::kBlockSamples];
        decoder.Decode(block, data.data() + pos, 1);
        // The low byte goes first whatever the machine's byte order; going through uint16_t makes
        // the shift of a negative sample well defined.
        for (short s : block) {
            out.push_back(uint8_t(uint16_t(s) & 0xff));
            out.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    if (!WriteFile(outPath, out)) return Fail(std::string("cannot write ") + outPath);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: ilbc-tool encode IN.raw OUT.lbc | decode IN.lbc OUT.raw");
    const std::string command = argv[1];
    if (command == "encode") return Encode(argv[2], argv[3]);
    if (command == "decode") return Decode(argv[2], argv[3]);
    return Fail("unknown command \"" + command + "\" (encode or decode)");
}
