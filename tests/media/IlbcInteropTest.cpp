// Our coder on synthesized speech, checked against FFmpeg's independent decoder of the format.
#include <gtest/gtest.h>

#include "FfmpegIlbc.h"
#include "SpeechFixture.h"

using namespace speechtest;

namespace {

class IlbcSpeech : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        speech_ = new std::vector<short>(MakeSpeech(ScratchDir()));
        reference_ = new std::vector<short>(ThroughHighPassFilters(*speech_));
        frames_ = new std::vector<uint8_t>(EncodeAll(*speech_));
    }
    static void TearDownTestSuite() {
        delete speech_;
        delete reference_;
        delete frames_;
    }
    void SetUp() override { ASSERT_GT(speech_->size(), 8000u * 2) << "espeak-ng or sox failed"; }

    static std::vector<short>* speech_;
    static std::vector<short>* reference_;
    static std::vector<uint8_t>* frames_;
};
std::vector<short>* IlbcSpeech::speech_ = nullptr;
std::vector<short>* IlbcSpeech::reference_ = nullptr;
std::vector<uint8_t>* IlbcSpeech::frames_ = nullptr;

// Thresholds sit under the figures measured on this speech (the run prints them). The runs are
// deterministic; the margins allow for other versions of espeak-ng, sox and FFmpeg.
constexpr double kMinCodingSnr = 10.0;   // measured 13.4 (FFmpeg) and 13.8 (ours, no enhancer)
constexpr double kMinEnhancedSnr = 9.0;  // measured 11.8: the enhancer trades waveform match for smoothness
// Measured 36.7: the two decoders differ by FFmpeg's fixed-point arithmetic only. A wrong bit
// order, index mapping or codebook section takes it far below; one mistyped quantizer level moves it
// by about 1 dB, which is why the tables have tests of their own.
constexpr double kMinDecoderAgreement = 33.0;

}  // namespace

TEST_F(IlbcSpeech, FfmpegDecodesOurFrames) {
    const auto ff = FfmpegDecodeIlbc20(*frames_);
    ASSERT_EQ(ff.size(), speech_->size());
    const double snr = SegmentalSnr(*reference_, ff);
    RecordProperty("ffmpeg_segsnr_db", std::to_string(snr));
    std::printf("segmental SNR, FFmpeg decoding our frames: %.2f dB\n", snr);
    EXPECT_GT(snr, kMinCodingSnr);
}

TEST_F(IlbcSpeech, OurDecoderWithoutEnhancerAgreesWithFfmpeg) {
    const auto ff = FfmpegDecodeIlbc20(*frames_);
    const auto ours = DecodeAll(*frames_, false);
    ASSERT_EQ(ff.size(), ours.size());
    const double agreement = SegmentalSnr(ff, ours);
    const double snr = SegmentalSnr(*reference_, ours);
    std::printf("segmental SNR, ours (no enhancer) against FFmpeg: %.2f dB, against the input: %.2f dB\n",
                agreement, snr);
    EXPECT_GT(agreement, kMinDecoderAgreement);
    EXPECT_GT(snr, kMinCodingSnr);
}

TEST_F(IlbcSpeech, OurCoderWithEnhancerIsStableAcrossRuns) {
    const auto first = DecodeAll(*frames_, true);
    const auto again = DecodeAll(EncodeAll(*speech_), true);
    EXPECT_EQ(first, again);
    // The enhancer delays the signal by 40 samples.
    const double snr = SegmentalSnr(*reference_, first, 40);
    std::printf("segmental SNR, our encoder and decoder with enhancer: %.2f dB\n", snr);
    EXPECT_GT(snr, kMinEnhancedSnr);
    EXPECT_GT(snr, SegmentalSnr(*reference_, first, 0) + 3.0) << "the 40-sample delay is not where expected";
}
