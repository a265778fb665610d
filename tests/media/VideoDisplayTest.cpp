// The picture area and its drawers under Xvfb: the scaler's index tables, the bit counts, each frame
// format reaching the drawer's buffer (flipped, converted or left alone), pictures of the wrong size
// refused, a screenshot of a camera picture with its name overlay, and the probe of a display that
// stretches pictures itself.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/DrawDisp.h"
#include "display/GDIDrawer.h"
#include "display/HardwareStretch.h"
#include "display/StretchDrawer.h"
#include "platform/ui/UiTestSupport.h"
#include "screenshare/XvfbDisplay.h"
#include "sys/Paths.h"
#include "video/CaptureDevice.h"
#include "video/PixelConverters.h"
#include "video/VideoFormats.h"
#include "video/VirtualCamera.h"

namespace {

using display::CDrawDisp;
using display::CGDIDrawer;

TEST(GDIDrawer, IndexTablesRepeatOrSkipSourcePixels) {
    std::vector<int> up = CGDIDrawer::IndexTable(640, 320);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(up[x], x / 2);
    std::vector<int> down = CGDIDrawer::IndexTable(160, 320);
    for (int x = 0; x < 160; ++x) ASSERT_EQ(down[x], 2 * x);
    std::vector<int> odd = CGDIDrawer::IndexTable(7, 3);
    EXPECT_EQ(odd, (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
}

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "video", wxPoint(20, 20), wxSize(400, 300));
        frame_->Show();
    }
    void TearDown() override { frame_->Destroy(); }
    CDrawDisp* Make(bool stretch, int bits, wxSize size = wxSize(320, 240)) {
        auto* disp = new CDrawDisp(frame_, wxID_ANY, wxPoint(0, 0), size, stretch, bits);
        disp->SetVideoSize(4, 2);
        return disp;
    }
    wxFrame* frame_ = nullptr;
};

TEST_F(DisplayFixture, BitCountsAndTheWidthRoundedToEven) {
    EXPECT_EQ(Make(false, 16)->Drawer()->GetBitCount(), 15);
    EXPECT_EQ(Make(false, 24)->Drawer()->GetBitCount(), 24);
    EXPECT_EQ(Make(true, 16)->Drawer()->GetBitCount(), 32);
    auto* disp = Make(false, 24, wxSize(321, 240));
    auto* gdi = static_cast<CGDIDrawer*>(disp->Drawer());
    EXPECT_EQ(gdi->OutWidth(), 322);
    EXPECT_EQ(gdi->OutHeight(), 240);
}

// A 4 x 2 picture: each row's bytes numbered.
std::vector<uint8_t> Rows(int bytesPerPixel) {
    std::vector<uint8_t> p(static_cast<size_t>(4 * 2 * bytesPerPixel));
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i + 1);
    return p;
}

TEST_F(DisplayFixture, EachFrameFormatReachesTheBufferAsItShould) {
    // RGB24 bottom-up on a 24-bit drawer: copied with a vertical flip.
    auto* d24 = Make(false, 24);
    std::vector<uint8_t> rgb = Rows(3);
    video::VideoPicture picture{rgb.data(), 4, 2, rgb.size()};
    EXPECT_EQ(d24->OnFrame(&picture, 0x80000003), 0);
    const uint8_t* buffer = d24->Drawer()->Lock();
    EXPECT_EQ(std::memcmp(buffer, rgb.data() + 12, 12), 0);
    EXPECT_EQ(std::memcmp(buffer + 12, rgb.data(), 12), 0);
    // A decoded picture (format 0): copied as it is.
    EXPECT_EQ(d24->OnFrame(&picture, 0), 0);
    EXPECT_EQ(std::memcmp(d24->Drawer()->Lock(), rgb.data(), rgb.size()), 0);

    // The same on a 32-bit drawer: converted row by row, still flipped.
    auto* d32 = Make(true, 32);
    EXPECT_EQ(d32->OnFrame(&picture, 0x80000003), 0);
    std::vector<uint8_t> expected(32, 0);
    video::Rgb24RowToRgb32(rgb.data() + 12, expected.data(), 4);
    video::Rgb24RowToRgb32(rgb.data(), expected.data() + 16, 4);
    EXPECT_EQ(std::memcmp(d32->Drawer()->Lock(), expected.data(), 32), 0);

    // I420 on a 16-bit screen's scaling drawer: RGB555, top row first.
    auto* d15 = Make(false, 16);
    std::vector<uint8_t> yuv = {255, 255, 255, 255, 0, 0, 0, 0, 128, 128, 128, 128};  // white row, black row
    video::VideoPicture i420{yuv.data(), 4, 2, yuv.size()};
    EXPECT_EQ(d15->OnFrame(&i420, 0x80000005), 0);
    const uint8_t* b15 = d15->Drawer()->Lock();
    EXPECT_EQ(b15[0] | b15[1] << 8, 0x7FFF);
    EXPECT_EQ(b15[8] | b15[9] << 8, 0);

    // RGB32 without bit 31 on that drawer: the buffer stays as it was.
    std::vector<uint8_t> rgb32 = Rows(4);
    video::VideoPicture p32{rgb32.data(), 4, 2, rgb32.size()};
    EXPECT_EQ(d15->OnFrame(&p32, 4), 0);
    EXPECT_EQ(b15[0] | b15[1] << 8, 0x7FFF);

    // A picture of another size than the drawer's, or shorter than it says, is not copied.
    std::vector<uint8_t> big(8 * 2 * 3, 0xEE);
    video::VideoPicture wrong{big.data(), 8, 2, big.size()};
    EXPECT_EQ(d24->OnFrame(&wrong, 0), 0);
    video::VideoPicture shortPicture{big.data(), 4, 2, 23};
    EXPECT_EQ(d24->OnFrame(&shortPicture, 0), 0);
    EXPECT_EQ(std::memcmp(d24->Drawer()->Lock(), rgb.data(), rgb.size()), 0);
}

// Pictures larger than the scaling drawer's first buffer grow it; sizes over the limit are refused and
// their frames dropped, on both drawers.
TEST_F(DisplayFixture, LargePicturesFitTheBufferAndHugeOnesAreRefused) {
    constexpr int kW = 1280, kH = 720;
    std::vector<uint8_t> rgb(static_cast<size_t>(kW) * kH * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + 3);
    video::VideoPicture picture{rgb.data(), kW, kH, rgb.size()};
    for (bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretch" : "scaling");
        auto* disp = Make(stretch, 32, wxSize(64, 48));
        ASSERT_EQ(disp->SetVideoSize(kW, kH), 32);
        display::CDIBitsDrawer* drawer = disp->Drawer();
        ASSERT_GE(drawer->GetBufferBytes(), static_cast<size_t>(kW) * kH * 4);
        EXPECT_EQ(disp->OnFrame(&picture, 0x80000003), 0);
        // The picture's first row is the buffer's last.
        std::vector<uint8_t> last(kW * 4, 0);
        video::Rgb24RowToRgb32(rgb.data(), last.data(), kW);
        const uint8_t* buffer = drawer->Lock();
        EXPECT_EQ(std::memcmp(buffer + static_cast<size_t>(kH - 1) * kW * 4, last.data(), last.size()), 0);

        for (const auto& [w, h] : {std::pair{5000, 10}, {10, 5000}, {0, 10}, {-1, -1}, {65535, 65535}}) {
            EXPECT_EQ(disp->SetVideoSize(w, h), 0) << w << "x" << h;
            EXPECT_EQ(drawer->GetWidth(), 0);
            EXPECT_EQ(drawer->GetHeight(), 0);
        }
        std::vector<uint8_t> huge(static_cast<size_t>(5000) * 10 * 3, 0xEE);
        video::VideoPicture hugePicture{huge.data(), 5000, 10, huge.size()};
        disp->SetVideoSize(5000, 10);
        disp->OnFrame(&hugePicture, 0x80000003);
        disp->OnFrame(&hugePicture, 0);
        if (const uint8_t* b = drawer->Lock()) {
            for (size_t i = 0; i < drawer->GetBufferBytes(); ++i) ASSERT_EQ(b[i], 0) << "byte " << i;
        }
        disp->Destroy();
    }
}

// An I420 picture of odd size: its last column and row take the chroma of the rounded-up planes.
TEST_F(DisplayFixture, AnOddSizedI420PictureIsDrawnWhole) {
    constexpr int kW = 5, kH = 3, kCw = 3, kCh = 2;
    std::vector<uint8_t> yuv(plat::CaptureFrameBytes(plat::kFourCcI420, kW, kH));
    ASSERT_EQ(yuv.size(), static_cast<size_t>(kW * kH + 2 * kCw * kCh));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) yuv[y * kW + x] = static_cast<uint8_t>(60 + 30 * x + 10 * y);
    std::fill(yuv.begin() + kW * kH, yuv.end(), 128);
    yuv[kW * kH + kCw * kCh + (kCh - 1) * kCw + kCw - 1] = 255;  // red in the last chroma sample's V
    video::VideoPicture picture{yuv.data(), kW, kH, yuv.size()};
    for (const auto& [stretch, bits] : {std::pair{false, 24}, {false, 32}, {true, 32}}) {
        SCOPED_TRACE(std::string(stretch ? "stretch " : "scaling ") + std::to_string(bits));
        auto* disp = Make(stretch, bits);
        ASSERT_EQ(disp->SetVideoSize(kW, kH), bits);
        display::CDIBitsDrawer* drawer = disp->Drawer();
        std::vector<uint8_t> before(drawer->Lock(), drawer->Lock() + drawer->GetBufferBytes());
        EXPECT_EQ(disp->OnFrame(&picture, 0x80000005), 0);
        const uint8_t* buffer = drawer->Lock();
        const int bpp = bits / 8, pitch = drawer->GetPitch();
        ASSERT_EQ(pitch, kW * bpp);
        auto pixel = [&](int x, int y) { return buffer + y * pitch + x * bpp; };  // blue, green, red
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* p = pixel(x, y);
                if (x == kW - 1 && y == kH - 1) {
                    EXPECT_GT(p[2], p[1] + 40);
                    EXPECT_GT(p[2], p[0] + 40);
                } else {
                    EXPECT_EQ(p[0], p[1]) << x << "," << y;
                    EXPECT_EQ(p[1], p[2]) << x << "," << y;
                    if (x > 0) {
                        EXPECT_GT(p[1], pixel(x - 1, y)[1]) << x << "," << y;
                    }
                    if (y > 0) {
                        EXPECT_GT(p[1], pixel(x, y - 1)[1]) << x << "," << y;
                    }
                }
            }
        // Nothing past the picture's bytes changed.
        const size_t used = static_cast<size_t>(pitch) * kH;
        EXPECT_TRUE(std::equal(buffer + used, buffer + drawer->GetBufferBytes(), before.begin() + used));
        disp->Destroy();
    }
}

TEST_F(DisplayFixture, ACameraPictureWithItsNameOverlayOnScreen) {
    for (bool stretch : {false, true}) {
        auto* disp = Make(stretch, 0, wxSize(320, 240));
        disp->Move(stretch ? 0 : 0, 0);
        ASSERT_EQ(disp->SetVideoSize(160, 120) > 0, true);
        disp->SetName("alice", 936);
        disp->SetOverlay(true);
        std::vector<uint8_t> yuv(plat::CaptureFrameBytes(plat::kFourCcI420, 160, 120));
        plat::VirtualCamera::DrawFrame(plat::kFourCcI420, 160, 120, 4660, yuv.data());
        video::VideoPicture picture{yuv.data(), 160, 120, yuv.size()};
        // Through the window message, as the video source's preview sends it.
        plat::ui::LRESULT answer = 0;
        ASSERT_TRUE(plat::ui::SendMessageTimeout(disp->Target(), video::WM_VIDEOFRAME, 0x80000005,
                                                 reinterpret_cast<plat::ui::LPARAM>(&picture), 200, &answer));
        EXPECT_EQ(answer, 1);
        wxImage shot;
        const bool painted = uitest::RunUiUntil([&] {
            wxBitmap bitmap(320, 240);
            wxMemoryDC memory(bitmap);
            wxClientDC window(disp);
            memory.Blit(0, 0, 320, 240, &window, 0, 0);
            memory.SelectObject(wxNullBitmap);
            shot = bitmap.ConvertToImage();
            // The counter band, scaled by two, readable from the screen.
            std::vector<uint8_t> bgr(320 * 240 * 3);
            for (int i = 0; i < 320 * 240; ++i) {
                bgr[i * 3] = shot.GetData()[i * 3 + 2];
                bgr[i * 3 + 1] = shot.GetData()[i * 3 + 1];
                bgr[i * 3 + 2] = shot.GetData()[i * 3];
            }
            std::vector<uint8_t> half(160 * 120 * 3);
            for (int y = 0; y < 120; ++y)
                for (int x = 0; x < 160; ++x)
                    std::memcpy(&half[(y * 160 + x) * 3], &bgr[(2 * y * 320 + 2 * x) * 3], 3);
            return plat::ReadVirtualFrameCounter(half.data(), 160, 120, 3, 160 * 3) == 4660;
        });
        EXPECT_TRUE(painted) << (stretch ? "stretch" : "scaling") << " drawer";
        const auto file = plat::DataFolder() / (stretch ? "display-stretch.png" : "display-scaling.png");
        ASSERT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
        disp->Destroy();
    }
}

// The server stretches when it offers RENDER: the test display does, a server started without it and a
// display nobody serves do not.
TEST(HardwareStretch, FollowsTheServersRenderExtension) {
    EXPECT_TRUE(display::HasHardwareStretchBlt());
    std::string gone;
    {
        XvfbDisplay withoutRender(320, 240, 24, {"-extension", "RENDER"});
        ASSERT_TRUE(withoutRender.Ok());
        XvfbDisplay withRender(320, 240, 24);
        ASSERT_TRUE(withRender.Ok());
        EXPECT_FALSE(display::HasHardwareStretchBlt(withoutRender.Name()));
        EXPECT_TRUE(display::HasHardwareStretchBlt(withRender.Name()));
        gone = withRender.Name();
    }
    EXPECT_FALSE(display::HasHardwareStretchBlt(gone));
}

}  // namespace
