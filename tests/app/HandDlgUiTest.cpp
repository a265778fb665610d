// The pointer window: its shape and picture from "hand.bmp", and pointer positions that move it only
// while a screen broadcast is being shown.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UiTestSupport.h"
#include "lists/HandDlg.h"
#include "protocol/CoreMessages.h"

namespace {

plat::ui::LPARAM Position(int x, int y) {
    return static_cast<plat::ui::LPARAM>((static_cast<uint32_t>(y) & 0xFFFF) << 16 |
                                         (static_cast<uint32_t>(x) & 0xFFFF));
}

}  // namespace

TEST(HandDlg, PositionHalvesAreSigned) {
    EXPECT_EQ(CHandDlg::PointerPosition(Position(10, 5)), wxPoint(10, 5));
    EXPECT_EQ(CHandDlg::PointerPosition(Position(-50, -10)), wxPoint(-50, -10));
    EXPECT_EQ(CHandDlg::PointerPosition(Position(32767, -32768)), wxPoint(32767, -32768));
}

TEST(HandDlg, FollowsThePointerOnlyWhileABroadcastIsShown) {
    auto* hand = new CHandDlg();
    ASSERT_TRUE(hand->HasBitmap());
    EXPECT_EQ(hand->GetClientSize(), wxSize(32, 40));
    const auto moveTo = [&](int x, int y) {
        plat::ui::SendMessage(hand->Handle(), WM_POINTERPOS, 0, Position(x, y));
    };
    const auto at = [&](wxPoint p) {
        return uitest::RunUiUntil([&] { return hand->GetPosition() == p; }, 3000);
    };

    // No broadcast: a pointer position neither shows nor moves the window.
    const wxPoint before = hand->GetPosition();
    moveTo(200, 150);
    EXPECT_FALSE(hand->IsShown());
    EXPECT_EQ(hand->GetPosition(), before);

    hand->SetBroadcasting(true);
    EXPECT_TRUE(hand->IsShown());
    EXPECT_TRUE(at(wxPoint(-100, -100)));
    moveTo(200, 150);
    EXPECT_TRUE(at(wxPoint(200, 150)));
    moveTo(-10, -20);  // partly off the screen
    EXPECT_TRUE(at(wxPoint(-10, -20)));

    // The picture: the hand's fill inside the finger.
    moveTo(40, 40);
    ASSERT_TRUE(at(wxPoint(40, 40)));
    wxImage picture;
    EXPECT_TRUE(uitest::RunUiUntil(
        [&] {
            hand->Refresh();
            picture = uitest::GrabClientArea(*hand);
            return wxColour(picture.GetRed(15, 25), picture.GetGreen(15, 25), picture.GetBlue(15, 25)) ==
                   wxColour(250, 214, 160);
        },
        5000));
    if (const char* dir = std::getenv("PARLEVO_SHOTS"))
        uitest::GrabScreen(wxRect(0, 0, 120, 120))
            .SaveFile(std::string(dir) + "/hand.png", wxBITMAP_TYPE_PNG);

    hand->SetBroadcasting(false);
    EXPECT_FALSE(hand->IsShown());
    moveTo(300, 300);
    EXPECT_FALSE(hand->IsShown());
    EXPECT_EQ(hand->GetPosition(), wxPoint(40, 40));
    hand->Destroy();
}
