#include "video/XvidEncoder.h"

#include <cmath>

#include "base/AppLogger.h"
#include "video/XvidImage.h"

namespace video {

namespace {

// H.263 quantisation (no MPEG matrices, no quarter-pel), half-pel motion and four vectors per macroblock.
constexpr int kVopFlags = XVID_VOP_HALFPEL | XVID_VOP_INTER4V;
// The most thorough of the simple presets: half-pel refinement for both block sizes, extended search and
// square search for 16x16 blocks.
constexpr int kMotionFlags =
    XVID_ME_HALFPELREFINE16 | XVID_ME_EXTSEARCH16 | XVID_ME_USESQUARES16 | XVID_ME_HALFPELREFINE8;

int HandleNumber(void* handle) {
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}

}  // namespace

XvidEncoder::XvidEncoder(const CoderParams& params) : params_(params) {
    Open();
}

XvidEncoder::~XvidEncoder() {
    Close();
}

CoderFactory XvidEncoder::Factory() {
    return [](const CoderParams& params) { return std::make_unique<XvidEncoder>(params); };
}

void XvidEncoder::Open() {
    InitXvidOnce();
    // xvidcore refuses odd sizes, and converts its input in whole macroblock columns: a width that is
    // not a multiple of 16 would leave the last columns unconverted.
    if (params_.width <= 0 || params_.height <= 0 || params_.width % 16 != 0 || params_.height % 2 != 0) {
        handle_ = nullptr;
        return;
    }
    xvid_enc_create_t create{};
    create.version = XVID_VERSION;
    create.width = params_.width;
    create.height = params_.height;
    // Whole frame rates as 1/rate; others in steps of 1/1001 (as NTSC rates are written).
    const float rate = params_.frameRate > 0 ? params_.frameRate : 30.0f;
    if (rate - std::floor(rate) < 1e-10) {
        create.fincr = 1;
        create.fbase = static_cast<int>(rate);
    } else {
        create.fincr = 1001;
        create.fbase = static_cast<int>(rate * 1001);
    }
    create.max_key_interval = params_.keyFactor * 5 + 10;
    create.max_bframes = 0;
    for (int i = 0; i < 3; ++i) {
        create.min_quant[i] = 1;
        create.max_quant[i] = 31;
    }
    // The quantizer comes with every frame, so no rate-control plug-in is loaded and the bit rate only
    // documents what the quality asks for.
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0) {
        handle_ = nullptr;
        return;
    }
    handle_ = create.handle;
}

void XvidEncoder::Close() {
    if (handle_) xvid_encore(handle_, XVID_ENC_DESTROY, nullptr, nullptr);
    handle_ = nullptr;
}

int XvidEncoder::Encode(const uint8_t* picture, uint8_t* out, size_t outCapacity, int* length, int* intra,
                        int quantizer, int colourSpace, bool greyscale) {
    std::lock_guard hold(lock_);
    *length = 0;
    if (!handle_) Open();
    if (!handle_) return XVID_ERR_FAIL;
    xvid_enc_frame_t frame{};
    frame.version = XVID_VERSION;
    frame.vol_flags = 0;
    frame.vop_flags = kVopFlags | (greyscale ? XVID_VOP_GREYSCALE : 0);
    frame.motion = kMotionFlags;
    if (!DescribeXvidImage(&frame.input, colourSpace, const_cast<uint8_t*>(picture), params_.width,
                           params_.height, XvidDirection::kEncoderInput))
        return XVID_ERR_FORMAT;
    frame.type = *intra == 1 ? XVID_TYPE_IVOP : XVID_TYPE_AUTO;
    frame.quant = quantizer;
    frame.bitstream = out;
    frame.length = static_cast<int>(outCapacity);
    xvid_enc_stats_t stats{};
    stats.version = XVID_VERSION;
    // xvidcore answers the coded length, or a negative error.
    const int result = xvid_encore(handle_, XVID_ENC_ENCODE, &frame, &stats);
    if (result < 0) {
        AppLogger::Instance().Printf("enc(%d) error\n", HandleNumber(handle_));
        Close();
        Open();
        return result;
    }
    *length = result;
    *intra = (frame.out_flags & XVID_KEYFRAME) ? 1 : 0;
    return 0;
}

}  // namespace video
