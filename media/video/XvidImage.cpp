/*
 * Maps the coder's colour space codes onto xvidcore's image description, and runs xvidcore's
 * global initialisation at most once per process. Describing a picture only computes pointers and
 * strides over the caller's buffer; no pixel is copied, so that buffer must outlive the xvidcore
 * call that uses the description.
 */
#include "video/XvidImage.h"

#include <mutex>

#include "video/VideoFormats.h"

namespace video {

void InitXvidOnce() {
    static std::once_flag once;
    // Encoders and decoders may open on different threads; call_once makes later callers wait
    // until the first initialisation has finished.
    std::call_once(once, [] {
        xvid_gbl_init_t init{};
        init.version = XVID_VERSION;
        init.cpu_flags = 0;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

bool DescribeXvidImage(xvid_image_t* image, int colourSpace, uint8_t* base, int width, int height,
                       XvidDirection direction) {
    *image = {};
    const bool input = direction == XvidDirection::kEncoderInput;
    const int flip = input ? XVID_CSP_VFLIP : 0;
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    switch (colourSpace) {
        case kCspRgb24:
            image->csp = XVID_CSP_BGR | flip;
            image->stride[0] = width * 3;
            break;
        case kCspRgb32:
            image->csp = XVID_CSP_BGRA | flip;
            image->stride[0] = width * 4;
            break;
        case kCspRgb555:
            image->csp = XVID_CSP_RGB555 | flip;
            image->stride[0] = width * 2;
            break;
        case kCspRgb565:
            image->csp = XVID_CSP_RGB565 | flip;
            image->stride[0] = width * 2;
            break;
        case kCspI420:
        case kCspYv12: {
            // Planes with their own strides, so that odd sizes keep their rounded-up chroma planes.
            image->csp = XVID_CSP_PLANAR;
            // For 160x120 the luma plane takes 19200 bytes, so the first chroma plane starts at
            // 19200 and the second, after 80 * 60 = 4800 more, at 24000.
            uint8_t* first = base + static_cast<size_t>(width) * height;
            uint8_t* second = first + static_cast<size_t>(chromaWidth) * chromaHeight;
            image->plane[0] = base;
            // xvidcore expects U in plane 1 and V in plane 2. I420 stores U first and YV12 stores
            // V first, so only the pointers are exchanged.
            image->plane[1] = colourSpace == kCspI420 ? first : second;
            image->plane[2] = colourSpace == kCspI420 ? second : first;
            image->stride[0] = width;
            image->stride[1] = image->stride[2] = chromaWidth;
            return true;
        }
        case kCspYuy2:
        case kCspUyvy:
        case kCspYvyu:
            if (!input) return false;
            image->csp = colourSpace == kCspYuy2   ? XVID_CSP_YUY2
                         : colourSpace == kCspUyvy ? XVID_CSP_UYVY
                                                   : XVID_CSP_YVYU;
            // Two neighbouring pixels share four bytes, so an odd width is rounded up to a whole
            // pair: width 5 gives 6 * 2 = 12 bytes per row.
            image->stride[0] = ((width + 1) & ~1) * 2;
            break;
        default:
            return false;
    }
    image->plane[0] = base;
    return true;
}

}  // namespace video
