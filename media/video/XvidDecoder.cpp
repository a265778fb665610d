#include "video/XvidDecoder.h"

#include "base/AppLogger.h"
#include "video/Mpeg4Headers.h"
#include "video/VideoFormats.h"
#include "video/XvidImage.h"

namespace video {

XvidDecoder::XvidDecoder(int width, int height) : width_(width), height_(height) {
    Open();
}

XvidDecoder::~XvidDecoder() {
    Close();
}

void XvidDecoder::Open() {
    InitXvidOnce();
    xvid_dec_create_t create{};
    create.version = XVID_VERSION;
    // Opened without a size: xvidcore then reports every stream header (VOL) with the size it announces,
    // which must be ours before a picture is written; frames before the first header are passed over.
    create.width = 0;
    create.height = 0;
    handle_ = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 ? nullptr : create.handle;
}

void XvidDecoder::Close() {
    if (handle_) xvid_decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr);
    handle_ = nullptr;
}

int XvidDecoder::Fail() {
    AppLogger::Instance().Printf("dec(%d) error\n", static_cast<int>(reinterpret_cast<intptr_t>(handle_)));
    Close();
    Open();
    return XVID_ERR_FAIL;
}

int XvidDecoder::Decode(const uint8_t* bitstream, size_t length, uint8_t* output, size_t outCapacity,
                        int colourSpace) {
    std::lock_guard hold(lock_);
    if (!handle_) Open();
    if (!handle_) return XVID_ERR_FAIL;
    const size_t need = PictureBytes(colourSpace, width_, height_);
    if (need == 0 || need > outCapacity) return XVID_ERR_FORMAT;
    xvid_image_t image;
    if (!DescribeXvidImage(&image, colourSpace, output, width_, height_, XvidDirection::kDecoderOutput))
        return XVID_ERR_FORMAT;
    // Every stream header must announce our size before xvidcore sees it: it would otherwise allocate for
    // whatever size a peer names.
    for (const std::optional<Mpeg4Size>& size : FindMpeg4VolSizes(bitstream, length))
        if (!size || size->width != width_ || size->height != height_) return Fail();
    const uint8_t* p = bitstream;
    size_t left = length;
    // xvidcore stops after a stream header (VOL) and reports it; the picture comes with a further call.
    while (left > 0) {
        xvid_dec_frame_t frame{};
        frame.version = XVID_VERSION;
        frame.bitstream = const_cast<uint8_t*>(p);
        frame.length = static_cast<int>(left);
        frame.output = image;
        xvid_dec_stats_t stats{};
        stats.version = XVID_VERSION;
        const int used = xvid_decore(handle_, XVID_DEC_DECODE, &frame, &stats);
        if (used < 0) return Fail();
        if (stats.type == XVID_TYPE_VOL) {
            // A stream of another size would be written past the picture the caller holds.
            if (stats.data.vol.width != width_ || stats.data.vol.height != height_) return Fail();
        } else if (stats.type > 0) {
            return 0;
        }
        if (used == 0 || static_cast<size_t>(used) > left) break;
        p += used;
        left -= static_cast<size_t>(used);
    }
    return kNoPicture;
}

}  // namespace video
