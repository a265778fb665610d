// The compressing screen-sharing encodings (Zlib at levels 1, 6, 9; Tight at levels 0, 6, 9 and with
// JPEG at quality levels 2, 5, 8) on full-HD text-like, photo-like and mixed screens, against three
// baselines measured in the same run on the same frames: zlib level 1 and PNG of the raw frame, and
// FFmpeg's VP8 encoder (libvpx, real-time deadline, speed 8, constrained quality 10, each frame a key
// frame as when a screen is first shared; the conversion to 4:2:0 counts into its time). Every encoder
// benchmark reports its bytes per frame and its bytes and encode time as ratios to each baseline (below 1:
// smaller or faster than the baseline).
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScrSocket.h"
#include "ScreenFrames.h"
#include "scrEncodeTight.h"
#include "scrEncodeZlib.h"

namespace {

using namespace benchscreen;

// Compares the screen encoders with three general codecs on identical synthetic frames. Frame()
// builds the pictures once and hands the same pixels to both sides. Baselines() times the three
// codecs the first time a content is asked for and caches the figures, so later benchmarks in the
// process divide by the same numbers. BM_ScreenCodec fetches those figures before its own loop,
// times its encoder by hand and publishes the ratios, while BM_Baseline republishes the cache.
// Benchmark arguments index the tables directly, so argument lists and tables must stay in step.
constexpr PixelFormat kScreen{32, 24, 0, 1, 255, 255, 255, 16, 8, 0};
constexpr int kBaselineRounds = 5;

// The first call builds all three pictures, whichever one is asked for, and the returned reference
// stays good until the program ends. The index is unchecked and must be 0 to 2. Baselines() calls
// this before starting its clock, which keeps picture generation out of the timings.
const std::vector<uint32_t>& Frame(int content) {
    static const std::vector<uint32_t> frames[3] = {TextFrame(), PhotoFrame(), MixedFrame()};
    return frames[content];
}
const char* ContentLabel(int content) {
    return content == 0 ? "text" : content == 1 ? "photo" : "mixed";
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// --- baselines --------------------------------------------------------------------------------------

size_t ZlibFrame(const std::vector<uint32_t>& frame, std::vector<uint8_t>& out) {
    // `length` goes in as the room available and comes back as the compressed size. The bound
    // covers the worst case for 1920 * 1080 * 4 = 8294400 input bytes. `out` keeps the larger
    // size, so the return value alone tells how much of it is valid.
    uLongf length = compressBound(uLong(frame.size() * 4));
    out.resize(length);
    compress2(out.data(), &length, reinterpret_cast<const Bytef*>(frame.data()), uLong(frame.size() * 4), 1);
    return length;
}

// Collects the PNG in `out` and returns its size, or 0 after a libpng error. A size of 0 makes the
// ratio code leave this baseline out.
size_t PngFrame(const std::vector<uint32_t>& frame, std::vector<uint8_t>& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    // libpng reports errors by jumping back to this point with a nonzero result. `row` is built
    // before it, so the early return still destroys the vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // A lambda without captures is needed to convert to libpng's C callback, so the output
            // vector travels as the io pointer registered beside it.
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The unused top byte is dropped and the rest is stored red first: 0x003060A0 becomes
            // the bytes 30 60 A0. PNG therefore starts from three bytes per pixel where zlib gets
            // four.
            const uint32_t v = frame[size_t(y) * kWidth + x];
            row[size_t(x) * 3] = uint8_t(v >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(v >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

// VP8 through libavcodec: the frame converted to 4:2:0 and encoded as a key frame.
class Vp8 {
public:
    // A non-null context_ is the mark of success. If the codec is missing or fails to open, the
    // pointer is null at the end and Ready() answers false, so the caller can leave VP8 out.
    Vp8() {
        const AVCodec* codec = avcodec_find_encoder_by_name("libvpx");
        if (!codec) return;
        context_ = avcodec_alloc_context3(codec);
        context_->width = kWidth;
        context_->height = kHeight;
        context_->pix_fmt = AV_PIX_FMT_YUV420P;
        context_->time_base = AVRational{1, 30};
        context_->gop_size = 1;
        // Constrained quality 10 (sharp text) under a cap no frame here reaches.
        context_->qmin = 0;
        context_->qmax = 63;
        context_->bit_rate = 400000000;
        // These are private options of the codec and have to be set before avcodec_open2. With no
        // lag the encoder does not hold frames for look-ahead, so Encode gets the packet for the
        // frame it has just sent.
        av_opt_set_int(context_->priv_data, "crf", 10, 0);
        av_opt_set(context_->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(context_->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(context_->priv_data, "lag-in-frames", 0, 0);
        if (avcodec_open2(context_, codec, nullptr) < 0) {
            avcodec_free_context(&context_);
            return;
        }
        // Format and size must be set before av_frame_get_buffer, which works out the plane sizes
        // from them.
        picture_ = av_frame_alloc();
        picture_->format = AV_PIX_FMT_YUV420P;
        picture_->width = kWidth;
        picture_->height = kHeight;
        av_frame_get_buffer(picture_, 0);
        packet_ = av_packet_alloc();
    }
    // The three free calls accept pointers that are still null, so this also works when the
    // constructor returned early.
    ~Vp8() {
        av_packet_free(&packet_);
        av_frame_free(&picture_);
        avcodec_free_context(&context_);
    }
    bool Ready() const { return context_ != nullptr; }

    // Call it only when Ready() is true. It returns the coded size of this one frame, or 0 if the
    // encoder refuses it.
    size_t Encode(const std::vector<uint32_t>& frame) {
        // The encoder may still hold a reference to the previous picture's buffer; in that case
        // this gives the frame a buffer of its own before the planes are overwritten.
        av_frame_make_writable(picture_);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* luma = picture_->data[0] + size_t(y) * picture_->linesize[0];
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t v = frame[size_t(y) * kWidth + x];
                const int r = int(v >> 16 & 0xFF), g = int(v >> 8 & 0xFF), b = int(v & 0xFF);
                // Integer conversion to limited-range luma: black gives 128 / 256 + 16 = 16, and
                // white gives 56228 / 256 + 16 = 219 + 16 = 235.
                luma[x] = uint8_t((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
            }
        }
        for (int y = 0; y < kHeight / 2; ++y) {
            uint8_t* u = picture_->data[1] + size_t(y) * picture_->linesize[1];
            uint8_t* v = picture_->data[2] + size_t(y) * picture_->linesize[2];
            for (int x = 0; x < kWidth / 2; ++x) {
                // Takes the top left pixel of each 2x2 block as the colour of the block, without
                // averaging.
                const uint32_t p = frame[size_t(y) * 2 * kWidth + size_t(x) * 2];
                const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
                // The weights of each line add up to zero, so greys land on 128. Pure blue gives u
                // = 28688 / 256 + 128 = 240.
                u[x] = uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
                v[x] = uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
            }
        }
        // Timestamps have to rise from frame to frame, so the counter lives in the object and
        // carries on across calls.
        picture_->pts = pts_++;
        picture_->pict_type = AV_PICTURE_TYPE_I;
        size_t bytes = 0;
        if (avcodec_send_frame(context_, picture_) < 0) return 0;
        while (avcodec_receive_packet(context_, packet_) == 0) {
            bytes += size_t(packet_->size);
            av_packet_unref(packet_);
        }
        return bytes;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    int64_t pts_ = 0;
};

// Zero bytes means no result. The readers test for that before dividing.
struct Baseline {
    double bytes = 0;
    double seconds = 0;
};
// The order is shared by kBaselineNames, the measuring loop and the first argument of BM_Baseline;
// kBaselines is the count.
enum { kZlib1, kPng, kVp8, kBaselines };
const char* const kBaselineNames[kBaselines] = {"zlib1", "png", "vp8"};

// Bytes and mean time per frame of the three baselines for a content, measured once per run.
const Baseline* Baselines(int content) {
    // Map nodes do not move when other contents are added, so pointers handed out earlier stay
    // valid.
    static std::map<int, std::array<Baseline, kBaselines>> measured;
    auto found = measured.find(content);
    if (found != measured.end()) return found->second.data();
    // Indexing inserts zeroed entries, which is what the VP8 slot keeps when its encoder is not
    // available.
    std::array<Baseline, kBaselines>& b = measured[content];
    const std::vector<uint32_t>& frame = Frame(content);
    std::vector<uint8_t> out;
    Vp8 vp8;
    for (int which = 0; which < kBaselines; ++which) {
        if (which == kVp8 && !vp8.Ready()) continue;
        size_t bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBaselineRounds; ++i)
            bytes = which == kZlib1 ? ZlibFrame(frame, out)
                    : which == kPng ? PngFrame(frame, out)
                                    : vp8.Encode(frame);
        // The time is the mean over the five rounds, while the size is that of the last round.
        b[size_t(which)] =
            Baseline{double(bytes), Seconds(std::chrono::steady_clock::now() - start) / kBaselineRounds};
    }
    return b.data();
}

// --- the screen-sharing encoders ------------------------------------------------------------------------

struct Setup {
    const char* label;
    int encoding;  // 6 Zlib, 7 Tight
    int level;
    int quality;
};
// The first benchmark argument is a row number here, so a new row also needs its index in the
// ArgsProduct list below.
const Setup kSetups[] = {
    {"Zlib 1", 6, 1, -1},        {"Zlib 6", 6, 6, -1},        {"Zlib 9", 6, 9, -1},
    {"Tight 0", 7, 0, -1},       {"Tight 6", 7, 6, -1},       {"Tight 9", 7, 9, -1},
    {"Tight 6 jpeg 2", 7, 6, 2}, {"Tight 6 jpeg 5", 7, 6, 5}, {"Tight 6 jpeg 8", 7, 6, 8},
};

// Arguments: setup, content (0 text, 1 photo, 2 mixed). A whole screen per iteration, as a viewer
// connection sends it (Tight with LastRect, as viewers announce it), on streams that persist.
void BM_ScreenCodec(benchmark::State& state) {
    const Setup& setup = kSetups[state.range(0)];
    const int content = int(state.range(1));
    const Baseline* baselines = Baselines(content);
    const std::vector<uint32_t>& frame = Frame(content);
    std::unique_ptr<scrEncoder> encoder;
    if (setup.encoding == 6)
        encoder = std::make_unique<scrEncodeZlib>();
    else
        encoder = std::make_unique<scrEncodeTight>();
    encoder->UseLocalFormat(kScreen, kWidth, kHeight);
    encoder->UseViewerFormat(kScreen);
    encoder->UseCompressionLevel(setup.level);
    encoder->UseQualityLevel(setup.quality);
    encoder->AllowLastRect(true);
    std::vector<uint8_t> out(encoder->WorstCaseSize(kWidth, kHeight));
    const auto* pixels = reinterpret_cast<const uint8_t*>(frame.data());
    const ScrRect whole{0, 0, kWidth, kHeight};
    uint64_t bytes = 0;
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        ScrSocket queue;  // never connected: collects the queued pieces, as the send queue would
        // The encoder's count runs on across iterations, so the difference gives the bytes of this
        // frame. The counter reported at the end is that of the last iteration.
        const uint64_t before = encoder->Stats().sent;
        // The clock spans the encode call alone, leaving out the construction of the queue that
        // the library's own timing includes.
        const auto start = std::chrono::steady_clock::now();
        encoder->EncodeRectQueued(pixels, &queue, out.data(), out.size(), whole);
        seconds += Seconds(std::chrono::steady_clock::now() - start);
        bytes = encoder->Stats().sent - before;
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    const double perFrame = seconds / double(frames);
    state.counters["bytes"] = double(bytes);
    for (int b = 0; b < kBaselines; ++b) {
        // Skips a baseline without a result, which would otherwise mean a division by zero.
        if (baselines[b].bytes <= 0) continue;
        state.counters[std::string("bytes/") + kBaselineNames[b]] = double(bytes) / baselines[b].bytes;
        state.counters[std::string("time/") + kBaselineNames[b]] = perFrame / baselines[b].seconds;
    }
    state.SetLabel(std::string(setup.label) + " " + ContentLabel(content));
}
BENCHMARK(BM_ScreenCodec)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The baselines themselves, with their bytes and times relative to VP8.
void BM_Baseline(benchmark::State& state) {
    const int which = int(state.range(0)), content = int(state.range(1));
    const Baseline* baselines = Baselines(content);
    // The loop measures nothing; the figures come from the cache, which is why one iteration is
    // enough.
    for (auto _ : state) benchmark::DoNotOptimize(baselines);
    state.counters["bytes"] = baselines[which].bytes;
    state.counters["ms"] = baselines[which].seconds * 1000;
    if (baselines[kVp8].bytes > 0) {
        state.counters["bytes/vp8"] = baselines[which].bytes / baselines[kVp8].bytes;
        state.counters["time/vp8"] = baselines[which].seconds / baselines[kVp8].seconds;
    }
    state.SetLabel(std::string(kBaselineNames[which]) + " " + ContentLabel(content));
}
BENCHMARK(BM_Baseline)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Iterations(1);

}  // namespace
