/*
 * Synthesizes a spoken sentence as PCM, codes and decodes it, and scores the result against a
 * reference. MakeSpeech cuts its samples to whole encoder blocks, so EncodeAll turns them into
 * frames with nothing left over, and DecodeAll turns those frames back into as many samples.
 * SegmentalSnr then compares two sample vectors, the reference usually having been through
 * ThroughHighPassFilters. No state is kept between calls except speech.wav and speech.raw, which a
 * second MakeSpeech in the same folder overwrites.
 */
#include "SpeechFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "IlbcDecoder.h"
#include "IlbcEncoder.h"
#include "ilbc/Dsp.h"

namespace speechtest {

std::string ScratchDir() {
    const char* home = std::getenv("PARLEVO_HOME");
    std::string dir = home ? home : std::filesystem::temp_directory_path().string() + "/ilbc-test";
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<short> MakeSpeech(const std::string& dir, int rate) {
    const std::string wav = dir + "/speech.wav", raw = dir + "/speech.raw";
    // The && runs sox only after the synthesizer succeeded, so one exit status covers both. -D
    // turns dithering off, which would otherwise add noise to the samples.
    const std::string cmd =
        "espeak-ng -v en -s 150 -w '" + wav +
        "' 'The quick brown fox jumps over the lazy dog. A speech coder keeps every voice clear, "
        "even when packets arrive late or not at all.' && "
        "sox -D '" +
        wav + "' -r " + std::to_string(rate) + " -c 1 -b 16 -e signed-integer -L -t raw '" + raw +
        "' vol 0.5";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Low byte first, matching sox's -L; the division drops an odd last byte.
    std::vector<short> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(uint16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    pcm.resize(pcm.size() / IlbcEncoder::kBlockSamples * IlbcEncoder::kBlockSamples);
    return pcm;
}

std::vector<short> ThroughHighPassFilters(const std::vector<short>& in) {
    std::vector<float> x(in.begin(), in.end()), y(in.size()), z(in.size());
    ilbc::Biquad hpIn(ilbc::kHpInZeros, ilbc::kHpInPoles), hpOut(ilbc::kHpOutZeros, ilbc::kHpOutPoles);
    hpIn.Process(x.data(), y.data(), int(x.size()));
    hpOut.Process(y.data(), z.data(), int(y.size()));
    std::vector<short> out(in.size());
    // Clamped before the cast, because converting an out-of-range float to short is undefined.
    for (size_t i = 0; i < z.size(); ++i) out[i] = short(std::clamp(z[i], -32768.0f, 32767.0f));
    return out;
}

double SegmentalSnr(const std::vector<short>& ref, const std::vector<short>& test, int delay) {
    constexpr int kSeg = 160;
    // Compared with a sum of squares, hence the factor kSeg: 100 x 100 x 160 = 1,600,000.
    constexpr double kSilence = 100.0 * 100.0 * kSeg;  // below an RMS of 100
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i + kSeg <= ref.size() && i + kSeg + size_t(delay) <= test.size(); i += kSeg) {
        double signal = 0.0, noise = 0.0;
        for (int j = 0; j < kSeg; ++j) {
            const double a = ref[i + j], b = test[i + j + size_t(delay)];
            signal += a * a;
            noise += (a - b) * (a - b);
        }
        if (signal < kSilence) continue;
        // The floor of 1.0 on the noise keeps a perfect match from dividing by zero.
        sum += std::clamp(10.0 * std::log10(signal / std::max(noise, 1.0)), -10.0, 80.0);
        ++count;
    }
    // -100 lies below the lowest possible mean of -10, so "nothing to compare" cannot pass for a
    // bad score.
    return count ? sum / count : -100.0;
}

std::vector<uint8_t> EncodeAll(const std::vector<short>& pcm) {
    // One encoder takes the blocks in order, so whatever it carries from block to block is kept,
    // as in a real stream.
    IlbcEncoder encoder;
    std::vector<uint8_t> frames(pcm.size() / IlbcEncoder::kBlockSamples * IlbcEncoder::kFrameBytes);
    for (size_t i = 0, f = 0; i + IlbcEncoder::kBlockSamples <= pcm.size();
         i += IlbcEncoder::kBlockSamples, ++f)
        encoder.Encode(&pcm[i], &frames[f * IlbcEncoder::kFrameBytes]);
    return frames;
}

std::vector<short> DecodeAll(const std::vector<uint8_t>& frames, bool enhancer) {
    IlbcDecoder decoder(enhancer);
    std::vector<short> pcm(frames.size() / IlbcDecoder::kFrameBytes * IlbcDecoder::kBlockSamples);
    for (size_t f = 0; f * IlbcDecoder::kFrameBytes < frames.size(); ++f)
        decoder.Decode(&pcm[f * IlbcDecoder::kBlockSamples], &frames[f * IlbcDecoder::kFrameBytes], 1);
    return pcm;
}

}  // namespace speechtest
