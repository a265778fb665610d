/*
 * Runs a buffer of iLBC frames through libavcodec one packet at a time and gathers the decoded
 * 16-bit samples in one vector.
 */
#include "FfmpegIlbc.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

std::vector<short> FfmpegDecodeIlbc20(const std::vector<uint8_t>& frames) {
    constexpr int kFrameBytes = 38;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ILBC);
    if (!codec) return {};
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->block_align = kFrameBytes;  // selects the 20 ms mode
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    std::vector<short> out;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = avcodec_open2(ctx, codec, nullptr) >= 0;
    // Takes whole frames only: 100 bytes give two frames, and the last 24 bytes are ignored.
    for (size_t pos = 0; ok && pos + kFrameBytes <= frames.size(); pos += kFrameBytes) {
        ok = av_new_packet(pkt, kFrameBytes) >= 0;
        if (!ok) break;
        std::memcpy(pkt->data, &frames[pos], kFrameBytes);
        ok = avcodec_send_packet(ctx, pkt) >= 0;
        av_packet_unref(pkt);
        while (ok && avcodec_receive_frame(ctx, frame) == 0) {
            const short* s = reinterpret_cast<const short*>(frame->data[0]);
            out.insert(out.end(), s, s + frame->nb_samples);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    // A failure at any frame also discards the samples decoded before it, so a caller never gets a
    // partial result.
    if (!ok) out.clear();
    return out;
}
