#pragma once
// What the video window tests share: a camera picture sent to a window the way the decode thread sends
// it, and the virtual camera's frame counter read back from what the screen shows of a picture area.
#include <wx/window.h>

#include <cstring>
#include <vector>

#include "msg/MessageRegistry.h"
#include "ui/UiTestSupport.h"
#include "video/CaptureDevice.h"
#include "video/VideoFormats.h"
#include "video/VirtualCamera.h"

namespace vwtest {

// Frame n of the pattern at 160 x 120 (I420), sent to the target as the decode thread does.
inline bool SendCameraPicture(plat::ui::Hwnd target, uint32_t n) {
    std::vector<uint8_t> yuv(plat::CaptureFrameBytes(plat::kFourCcI420, 160, 120));
    plat::VirtualCamera::DrawFrame(plat::kFourCcI420, 160, 120, n, yuv.data());
    video::VideoPicture picture{yuv.data(), 160, 120, yuv.size()};
    plat::ui::LRESULT answer = 0;
    plat::ui::SendMessageTimeout(target, video::WM_VIDEOSIZE, 0, 160 | (120 << 16), 200, &answer);
    return plat::ui::SendMessageTimeout(target, video::WM_VIDEOFRAME, 0x80000005,
                                        reinterpret_cast<plat::ui::LPARAM>(&picture), 200, &answer) &&
           answer == 1;
}

// What the screen shows of a window's client area.
inline wxImage Grab(wxWindow& w) {
    return uitest::GrabClientArea(w);
}

// The frame counter of a 160 x 120 pattern shown scaled by two in a 320 x 240 rectangle at (x, y) of
// the image; -1 when it cannot be read.
inline int64_t CounterAt(const wxImage& shot, int x0, int y0) {
    if (x0 + 320 > shot.GetWidth() || y0 + 240 > shot.GetHeight()) return -1;
    std::vector<uint8_t> half(160 * 120 * 3);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const int sx = x0 + 2 * x, sy = y0 + 2 * y;
            half[(y * 160 + x) * 3] = shot.GetBlue(sx, sy);
            half[(y * 160 + x) * 3 + 1] = shot.GetGreen(sx, sy);
            half[(y * 160 + x) * 3 + 2] = shot.GetRed(sx, sy);
        }
    return plat::ReadVirtualFrameCounter(half.data(), 160, 120, 3, 160 * 3);
}

}  // namespace vwtest
