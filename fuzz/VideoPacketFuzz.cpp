// A received video packet: the frame header's checks, then the coded bytes through the decoder into a
// picture buffer of exactly the announced size (so that any write past it is caught), in the colour
// space the last input byte picks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/VideoDecodeWorker.h"
#include "video/VideoFormats.h"
#include "video/VideoFrameHeader.h"
#include "video/XvidDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto header = video::VideoFrameHeader::Parse(data, size);
    if (!header) return 0;
    using W = video::VideoDecodeWorker;
    if (header->width < W::kMinSide || header->width > W::kMaxWidth || header->height < W::kMinSide ||
        header->height > W::kMaxHeight)
        return 0;
    static constexpr int kSpaces[] = {video::kCspRgb24, video::kCspRgb32, video::kCspRgb555,
                                      video::kCspRgb565, video::kCspI420};
    const int csp = kSpaces[data[size - 1] % 5];
    const int w = static_cast<int>(header->width), h = static_cast<int>(header->height);
    std::vector<uint8_t> picture(video::PictureBytes(csp, w, h));
    video::XvidDecoder decoder(w, h);
    decoder.Decode(data + video::VideoFrameHeader::kSize, header->length, picture.data(), picture.size(),
                   csp);
    return 0;
}
