/*
 * Wraps FFmpeg as a second implementation to compare against: MPEG-4 decoding and encoding,
 * conversion of I420 pictures to RGB, and a measure of the difference between two buffers. The
 * decoder and the encoder each keep one codec context with a reusable frame and packet for their
 * whole life, so pictures must be passed in stream order. Callers exchange tightly packed buffers,
 * while FFmpeg's frames may pad their rows, hence the copying row by row.
 */
#include "FfmpegPeer.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace ffpeer {

struct Mpeg4Decoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

Mpeg4Decoder::Mpeg4Decoder() : impl_(std::make_unique<Impl>()) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    impl_->ctx = avcodec_alloc_context3(codec);
    avcodec_open2(impl_->ctx, codec, nullptr);
    impl_->frame = av_frame_alloc();
    impl_->packet = av_packet_alloc();
}

Mpeg4Decoder::~Mpeg4Decoder() {
    av_packet_free(&impl_->packet);
    av_frame_free(&impl_->frame);
    avcodec_free_context(&impl_->ctx);
}

// Expects one coded picture per call and returns false when it yields no picture. Later pictures
// may build on earlier ones through the context, so none may be skipped.
bool Mpeg4Decoder::Decode(const uint8_t* data, size_t length, Picture* out) {
    av_packet_unref(impl_->packet);
    // av_new_packet() adds the zeroed padding that FFmpeg's decoders may read beyond the data; the
    // caller's buffer need not have it.
    if (av_new_packet(impl_->packet, static_cast<int>(length)) < 0) return false;
    std::memcpy(impl_->packet->data, data, length);
    if (avcodec_send_packet(impl_->ctx, impl_->packet) < 0) return false;
    if (avcodec_receive_frame(impl_->ctx, impl_->frame) < 0) return false;
    AVFrame* f = impl_->frame;
    out->width = f->width;
    out->height = f->height;
    // Rows follow each other without padding, three bytes per pixel: 176x144 takes 76032 bytes.
    out->bgr.assign(static_cast<size_t>(f->width) * f->height * 3, 0);
    SwsContext* sws = sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                     f->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* dst[4] = {out->bgr.data()};
    int stride[4] = {f->width * 3};
    sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    sws_freeContext(sws);
    return true;
}

struct Mpeg4Encoder::Impl {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t pts = 0;
};

Mpeg4Encoder::Mpeg4Encoder(int width, int height, int gop, int quantizer) : impl_(std::make_unique<Impl>()) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* c = impl_->ctx = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->time_base = {1, 8};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = gop;
    // B-frames would make the encoder hold pictures back, and Encode() counts on a packet for the
    // picture just sent.
    c->max_b_frames = 0;
    // Fixes the quantizer instead of aiming at a bit rate. FFmpeg wants it in lambda units, so it
    // is scaled by FF_QP2LAMBDA.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * quantizer;
    avcodec_open2(c, codec, nullptr);
    impl_->frame = av_frame_alloc();
    impl_->frame->format = AV_PIX_FMT_YUV420P;
    impl_->frame->width = width;
    impl_->frame->height = height;
    av_frame_get_buffer(impl_->frame, 0);
    impl_->packet = av_packet_alloc();
}

Mpeg4Encoder::~Mpeg4Encoder() {
    av_packet_free(&impl_->packet);
    av_frame_free(&impl_->frame);
    avcodec_free_context(&impl_->ctx);
}

bool Mpeg4Encoder::Encode(const uint8_t* i420, CodedFrame* out) {
    AVFrame* f = impl_->frame;
    // The encoder may still refer to the buffers of the previous picture; this gives the frame its
    // own before they are overwritten.
    av_frame_make_writable(f);
    // Chroma sizes round up for odd pictures: 5x3 has 15 luma bytes and two planes of 3x2, so U
    // starts at 15, V at 21, and the input is 27 bytes long.
    const int w = f->width, h = f->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const uint8_t* planes[3] = {i420, i420 + w * h, i420 + w * h + cw * ch};
    const int widths[3] = {w, cw, cw}, heights[3] = {h, ch, ch};
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < heights[p]; ++y)
            std::memcpy(f->data[p] + y * f->linesize[p], planes[p] + y * widths[p],
                        static_cast<size_t>(widths[p]));
    // Time stamps must rise from picture to picture. They count in eighths of a second, so picture
    // 8 lies at one second.
    f->pts = impl_->pts++;
    f->quality = impl_->ctx->global_quality;
    if (avcodec_send_frame(impl_->ctx, f) < 0) return false;
    if (avcodec_receive_packet(impl_->ctx, impl_->packet) < 0) return false;
    out->bytes.assign(impl_->packet->data, impl_->packet->data + impl_->packet->size);
    out->key = (impl_->packet->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(impl_->packet);
    return true;
}

// `flags` selects swscale's scaling method. A bitCount of 32 gives BGRA and 24 gives BGR; the
// result has its top row first and no padding.
std::vector<uint8_t> SwscaleI420ToRgb(const uint8_t* i420, int width, int height, int bitCount, int flags) {
    const int bpp = bitCount / 8;
    SwsContext* sws =
        sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height,
                       bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr);
    // Full range in, full range out, BT.601 coefficients.
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // Each 1 after a table marks that side as full range. Brightness stays at 0, and 1 << 16 is
    // 1.0 in 16.16 fixed point, so contrast and saturation are unchanged.
    sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    // swscale reads and writes in aligned steps: planes in its own padded buffers.
    AVFrame* in = av_frame_alloc();
    in->format = AV_PIX_FMT_YUV420P;
    in->width = width;
    in->height = height;
    av_frame_get_buffer(in, 64);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    const uint8_t* planes[3] = {i420, i420 + width * height, i420 + width * height + cw * ch};
    const int widths[3] = {width, cw, cw}, heights[3] = {height, ch, ch};
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < heights[p]; ++y)
            std::memcpy(in->data[p] + y * in->linesize[p], planes[p] + y * widths[p],
                        static_cast<size_t>(widths[p]));
    AVFrame* out = av_frame_alloc();
    out->format = bitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    out->width = width;
    out->height = height;
    av_frame_get_buffer(out, 64);
    sws_scale(sws, in->data, in->linesize, 0, height, out->data, out->linesize);
    std::vector<uint8_t> result(static_cast<size_t>(width) * height * bpp);
    for (int y = 0; y < height; ++y)
        std::memcpy(&result[static_cast<size_t>(y) * width * bpp], out->data[0] + y * out->linesize[0],
                    static_cast<size_t>(width) * bpp);
    av_frame_free(&in);
    av_frame_free(&out);
    sws_freeContext(sws);
    return result;
}

// Equal buffers have no error to divide by and give infinity. A difference of 10 in every byte is
// a mean squared error of 100, or about 28.1 dB.
double Psnr(const uint8_t* a, const uint8_t* b, size_t bytes) {
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(bytes)));
}

}  // namespace ffpeer
