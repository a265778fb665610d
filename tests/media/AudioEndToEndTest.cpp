// Two meeting cores with the real sound engine on virtual devices, through the test conference server:
// speech played into alice's capture comes out of bob's playout, through the UDP relay, bob's jitter
// buffer and the speech codec, with 0 %, 5 % and 20 % of the relayed datagrams dropped by the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioPlayer.h"
#include "SoundCapture.h"
#include "SoundClients.h"
#include "SpeechFixture.h"
#include "msg/MessageThread.h"

namespace {

using namespace std::chrono_literals;
using namespace soundtest;
using plat::audio::VirtualSoundDevice;

constexpr int kRate = 11025;
constexpr int kFrame = 110;  // 10 ms envelope frames

std::vector<double> Envelope(const std::vector<short>& pcm, size_t from, size_t frames) {
    std::vector<double> env(frames, 0.0);
    for (size_t f = 0; f < frames; ++f) {
        double e = 0;
        for (int i = 0; i < kFrame; ++i) {
            const size_t k = from + f * kFrame + i;
            if (k < pcm.size()) e += double(pcm[k]) * pcm[k];
        }
        env[f] = std::sqrt(e / kFrame);
    }
    return env;
}

double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

struct Match {
    double delayMs = 0;   // from the start of speaking to the first piece of speech in the playout
    double envelope = 0;  // mean correlation of the 10 ms loudness envelopes, piece by piece
    double waveform = 0;  // mean normalised cross-correlation of the samples, piece by piece
};

// The jitter buffer rebuilds its delay in every pause of the speech, so the speech is compared in pieces
// of 40 envelope frames: each piece's delay is found by cross-correlation (of the envelopes, from 150 ms
// before to 700 ms beyond the first piece's, since the buffer holds at most 37 blocks; then of the samples
// near it), and the figures there are averaged over the pieces that are not pauses.
Match Compare(const std::vector<short>& sent, const std::vector<short>& heard, size_t from) {
    constexpr size_t kPiece = 40 * kFrame;
    constexpr size_t kReach = kRate * 7 / 10;
    Match m;
    size_t lagFloor = 0;
    int pieces = 0;
    for (size_t at = 0; at + kPiece <= sent.size(); at += kPiece) {
        const std::vector<short> piece(sent.begin() + at, sent.begin() + at + kPiece);
        const std::vector<double> ref = Envelope(piece, 0, 40);
        double loudness = 0;
        for (double e : ref) loudness += e / ref.size();
        if (loudness < 300) continue;  // a pause: nothing to find
        double bestEnv = -2;
        size_t lag = lagFloor;
        const size_t back = kRate * 15 / 100;
        for (size_t l = lagFloor > back ? lagFloor - back : 0;
             l <= lagFloor + kReach && from + at + l + kPiece <= heard.size(); l += kFrame / 5) {
            const double r = Pearson(ref, Envelope(heard, from + at + l, 40));
            if (r > bestEnv) bestEnv = r, lag = l;
        }
        if (bestEnv < -1) break;
        double bestWave = 0;
        for (size_t l = lag > size_t(kFrame) ? lag - kFrame : 0; l <= lag + kFrame; ++l) {
            if (from + at + l + kPiece > heard.size()) break;
            double sab = 0, saa = 0, sbb = 0;
            for (size_t i = 0; i < kPiece; ++i) {
                const double a = piece[i], b = heard[from + at + l + i];
                sab += a * b, saa += a * a, sbb += b * b;
            }
            const double r = saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
            if (r > bestWave) bestWave = r;
        }
        if (pieces == 0) m.delayMs = lag * 1000.0 / kRate;
        if (std::getenv("PARLEVO_E2E_PIECES"))
            std::printf("piece at %zu: lag %zu env %.3f wave %.3f\n", at, lag, bestEnv, bestWave);
        m.envelope += bestEnv;
        m.waveform += bestWave;
        ++pieces;
        if (pieces == 1) lagFloor = lag;  // later pieces are looked for near the first one's delay
    }
    if (pieces) m.envelope /= pieces, m.waveform /= pieces;
    return m;
}

class AudioEndToEnd : public ::testing::TestWithParam<uint32_t> {
protected:
    static void SetUpTestSuite() { speech_ = speechtest::MakeSpeech(speechtest::ScratchDir(), kRate); }
    static std::vector<short> speech_;
};
std::vector<short> AudioEndToEnd::speech_;

TEST_P(AudioEndToEnd, SpeechCapturedByOneClientIsHeardByTheOther) {
    ASSERT_GT(speech_.size(), size_t(kRate)) << "espeak-ng and sox make the speech";
    const uint32_t lossPermille = GetParam();
    plat::ui::HeadlessUiPump pump;
    std::string error;
    auto server = StartServer(&error);
    ASSERT_TRUE(server) << error;

    Mouth mouth;
    mouth.speech = speech_;
    Ear ear;
    ListeningWindow window;
    {
        Client alice(
            *server, "alice", [&](int16_t* out, size_t n) { mouth.Feed(out, n); }, VirtualSoundDevice::Tap{});
        Client bob(*server, "bob", VirtualSoundDevice::Silence(),
                   [&](const int16_t* s, size_t n) { ear.Tap(s, n); });
        ASSERT_TRUE(alice.core->MeetingState().HasAudioCapture());
        ASSERT_TRUE(bob.core->MeetingState().HasSoundOutput());
        ASSERT_TRUE(Converse(*server, alice, bob, window));
        server->SetDatagramLoss(lossPermille, 42);
        // Let the stream settle (the receiver's jump to a new stream), then speak.
        ASSERT_TRUE(WaitUntil([&] { return window.packets.load() > 40; })) << "no audio reached bob";
        const size_t from = ear.Size();
        mouth.speaking = true;
        const auto speechTime = std::chrono::milliseconds(speech_.size() * 1000 / kRate);
        std::this_thread::sleep_for(speechTime + 1500ms);
        bob.core->MeetingState().RemoveUserWindow(1001);

        std::vector<short> heard;
        {
            std::lock_guard<std::mutex> hold(ear.lock);
            heard = ear.heard;
        }
        ASSERT_GT(heard.size(), from + speech_.size());
        const Match m = Compare(speech_, heard, from);
        const double delayMs = m.delayMs;
        std::printf(
            "loss %u/1000: delay %.1f ms, envelope correlation %.3f, waveform correlation %.3f, packets %d\n",
            lossPermille, delayMs, m.envelope, m.waveform, window.packets.load());
        // Measured runs gave envelope / waveform figures of 0.948-0.996 / 0.72-0.78 without loss,
        // 0.961-0.991 / 0.67-0.77 at 5 % and 0.934-0.952 / 0.56-0.61 at 20 % (the lower ends on a machine
        // with a load of 35 on 8 cores); the thresholds leave room below them.
        const double minEnvelope = lossPermille == 0 ? 0.9 : (lossPermille <= 50 ? 0.85 : 0.8);
        const double minWaveform = lossPermille == 0 ? 0.55 : (lossPermille <= 50 ? 0.5 : 0.35);
        EXPECT_GT(m.envelope, minEnvelope);
        EXPECT_GT(m.waveform, minWaveform);
        // The most each stage may hold in blocks of 14.5 ms: the capture buffer (its reader can fall a
        // whole buffer behind before it overflows), the jitter buffer up to the depth it shortens from
        // (37 blocks) and the playout buffer. Speech later than all of them together has been held
        // somewhere the design does not hold it; the figure is a limit of the design, not of this machine.
        constexpr double kBlockMs = 160 * 1000.0 / kRate;
        const double mostHeldMs = SoundCapture::kUnits * kBlockMs + 37 * kBlockMs +
                                  CAudioPlayer::kSegments * CAudioPlayer::kSegmentBytes / 320 * kBlockMs;
        EXPECT_LT(delayMs, mostHeldMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Loss, AudioEndToEnd, ::testing::Values(0u, 50u, 200u));

}  // namespace
