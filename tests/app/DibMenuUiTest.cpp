// The menu text map over native menus, the bitmap-shaped region, and the splash and about bitmaps.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <fstream>

#include "BmpWriter.h"
#include "controls/BitmapRegion.h"
#include "controls/DibMenu.h"
#include "controls/FlashDialog.h"
#include "sys/Paths.h"

namespace {

// Bar: File (Open, ---, Recent > (One, Two), Quit), Help (About).
struct Menus {
    // The bar takes over the menus appended to it and deletes them. The separator takes a position
    // of its own, so in File "Recent" is at 2 and "Quit" at 3.
    Menus() {
        auto* recent = new wxMenu;
        recent->Append(wxID_ANY, "One");
        recent->Append(wxID_ANY, "Two");
        auto* file = new wxMenu;
        file->Append(wxID_ANY, "Open");
        file->AppendSeparator();
        file->AppendSubMenu(recent, "Recent");
        file->Append(wxID_ANY, "Quit");
        auto* help = new wxMenu;
        help->Append(wxID_ANY, "About");
        bar.Append(file, "File");
        bar.Append(help, "Help");
    }
    wxMenuBar bar;
};

TEST(DibMenu, TextsAreKeyedByMenuIndexAndPosition) {
    Menus m;
    // Declared after the menus, so it is destroyed before the bar it points to.
    CDIBMenu top(&m.bar);
    top.MakeOwnerDraw();
    // Entry 0 is the bar; then File (1), its Recent (2), Help (3), in the order they were met.
    ASSERT_EQ(top.MenuCount(), 4u);
    // A key is made of the menu's index and the position in that menu: (0, 1) is the bar's second
    // heading, (1, 3) the fourth entry of File.
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(0, 0)), "File");
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(0, 1)), "Help");
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(1, 0)), "Open");
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(1, 1)), "") << "a separator has no text";
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(1, 3)), "Quit");
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(2, 1)), "Two");
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(3, 0)), "About");
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(9, 0)), "");

    CDIBMenu* file = top.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Index(), 1);
    EXPECT_EQ(file->GetSubMenu(2)->Index(), 2);
    EXPECT_EQ(file->GetSubMenu(0), nullptr) << "Open opens no submenu";
    EXPECT_EQ(file->GetItemText(CDIBMenu::Key(3, 0)), "About") << "a submenu reads the top menu's map";

    // A language switch: the top menu answers for stored keys and the native label follows.
    EXPECT_TRUE(top.SetItemText(3, "Beenden", 1));
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(1, 3)), "Beenden");
    EXPECT_EQ(file->Menu()->FindItemByPosition(3)->GetItemLabel(), "Beenden");
    // The last argument is the menu's index; 0 is the bar itself, so its heading changes and not
    // an entry in a menu.
    EXPECT_TRUE(top.SetItemText(1, "Hilfe", 0));
    EXPECT_EQ(m.bar.GetMenuLabel(1), "Hilfe");
    EXPECT_FALSE(top.SetItemText(1, "x", 1)) << "no text is stored for the separator";
    EXPECT_FALSE(top.SetItemText(7, "x", 1));
    // A submenu forwards to the top menu but stores nothing itself.
    EXPECT_FALSE(file->SetItemText(0, "Öffnen", 99));
    // The text landed under the submenu's own key (1, 0) and not under the 99 passed in. A false
    // result from a submenu therefore does not mean that nothing changed.
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(1, 0)), "Öffnen");

    // Width is 7 pixels for each character plus 20. "Öffnen" counts as 6 characters, giving 62,
    // even though it takes 7 bytes in UTF-8.
    EXPECT_EQ(top.MeasureItem(CDIBMenu::Key(1, 0), false), wxSize(7 * 6 + 20, 22));
    EXPECT_EQ(top.MeasureItem(CDIBMenu::Key(1, 1), true), wxSize(20, 3));
}

TEST(DibMenu, ASubmenuInsertedLaterIsConvertedWhenAskedFor) {
    Menus m;
    CDIBMenu top(&m.bar);
    top.MakeOwnerDraw();
    auto* late = new wxMenu;
    late->Append(wxID_ANY, "Late item");
    m.bar.GetMenu(1)->AppendSubMenu(late, "More");
    CDIBMenu* help = top.GetSubMenu(1);
    // Asking for the submenu is what converts it. It gets the next free index, 4, so the keys
    // handed out earlier stay valid.
    CDIBMenu* more = help->GetSubMenu(1);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->Index(), 4);
    EXPECT_EQ(top.GetItemText(CDIBMenu::Key(4, 0)), "Late item");
}

TEST(BitmapRegion, TheShapeLeavesOutTheTransparentColour) {
    // 5 x 3, white except a black column at x 1 and a black pixel at (3, 2).
    bmptest::Picture p{5, 3, std::vector<uint32_t>(15, 0xFFFFFF)};
    for (int y = 0; y < 3; ++y) p.pixels[y * 5 + 1] = 0;
    // This pixel makes the last row differ from the first, so a reader that turned the picture
    // upside down would fail the comparison below.
    p.pixels[2 * 5 + 3] = 0;
    for (int bits : {8, 24, 32}) {
        const auto file = plat::DataFolder() / ("hand" + std::to_string(bits) + ".bmp");
        // Only the 32-bit file is stored from the top down, so the loop covers both row orders as
        // well as the three depths.
        const auto bytes = bmptest::WriteBmp(p, bits, bits == 32);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete on disk before the region is read from it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        wxRegion region;
        ASSERT_TRUE(RegionFromBitmap(file.string(), 0xFFFFFF, &region)) << bits;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(region.Contains(x, y) == wxInRegion, p.At(x, y) == 0)
                    << bits << ": " << x << "," << y;
    }
    // A failed load must leave the caller's region as it was, which a region with a known box can
    // show.
    wxRegion untouched(0, 0, 1, 1);
    EXPECT_FALSE(RegionFromBitmap("/nonexistent.bmp", 0xFFFFFF, &untouched));
    EXPECT_EQ(untouched.GetBox(), wxRect(0, 0, 1, 1));
}

TEST(BitmapWindows, SplashAndAboutShowTheirBitmaps) {
    auto* splash = new CFlashDialog();
    EXPECT_TRUE(splash->HasBitmap());
    EXPECT_EQ(splash->GetClientSize(), wxSize(420, 220));
    auto* about = new CAboutDialog();
    EXPECT_TRUE(about->HasBitmap());
    EXPECT_EQ(about->GetClientSize(), wxSize(360, 200));
    splash->Destroy();
    about->Destroy();
}

}  // namespace
