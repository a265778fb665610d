// The tool tab host on screen: a page floats into a frame of its own, its placeholder brings it
// forward, and it docks back under the strip.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>
#include <cstring>
#include <set>

#include "AppTab.h"
#include "TabImages.h"
#include "UiTestSupport.h"

namespace {

wxPanel* Coloured(wxWindow* parent, const wxColour& c) {
    auto* panel = new wxPanel(parent);
    panel->SetBackgroundColour(c);
    return panel;
}

wxColour At(const wxImage& img, wxPoint p) {
    return {img.GetRed(p.x, p.y), img.GetGreen(p.x, p.y), img.GetBlue(p.x, p.y)};
}

TEST(AppTab, APageFloatsIntoItsOwnFrameAndDocksBack) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(640, 480));
    CAppTab host;
    std::vector<int> floor;
    host.sendFloorCommand = [&](int c) { floor.push_back(c); };
    wxWindow* book = host.Create(frame);
    ASSERT_EQ(book->GetId(), 232);
    const wxColour green(40, 160, 60), blue(40, 80, 200);
    host.SetPageWindow(TabPage::Whiteboard, Coloured(frame, green));
    host.SetPageWindow(TabPage::Browse, Coloured(frame, blue));
    host.FloatWhiteboard(false);  // the whiteboard becomes a tab when docked
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    ASSERT_EQ(host.Notebook()->GetPageCount(), 2u);
    host.OnSelChange(1);
    EXPECT_EQ(floor, std::vector<int>{6003});
    uitest::RunUiUntil([] { return false; }, 300);
    wxImage shot = uitest::GrabClientArea(*frame);
    shot.SaveFile(std::string(::testing::TempDir()) + "/apptab-docked.png", wxBITMAP_TYPE_PNG);
    EXPECT_EQ(At(shot, {320, 100}), green) << "the selected page fills the strip's display area";

    host.FloatWhiteboard(true);
    wxFrame* floating = host.FloatingFrame(TabPage::Whiteboard);
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(host.PageWindow(TabPage::Whiteboard)->GetParent(), floating);
    ASSERT_TRUE(uitest::RunUiUntil([&] { return floating->IsShownOnScreen(); }));
    floating->Move(660, 0);  // beside the host, so that each grab shows one window
    uitest::RunUiUntil([] { return false; }, 400);
    floating->Update();
    EXPECT_EQ(host.Notebook()->GetPageCount(), 2u) << "the placeholder took its place";
    EXPECT_EQ(host.Notebook()->GetSelection(), 0) << "the first docked page";
    shot = uitest::GrabClientArea(*frame);
    shot.SaveFile(std::string(::testing::TempDir()) + "/apptab-floating-host.png", wxBITMAP_TYPE_PNG);
    EXPECT_EQ(At(shot, {320, 100}), blue);
    const wxImage floated = uitest::GrabClientArea(*floating);
    floated.SaveFile(std::string(::testing::TempDir()) + "/apptab-floating-frame.png", wxBITMAP_TYPE_PNG);
    EXPECT_EQ(At(floated, {floated.GetWidth() / 2, floated.GetHeight() / 2}), green);

    floor.clear();
    host.OnSelChange(1);  // the placeholder
    EXPECT_EQ(host.Notebook()->GetSelection(), 0) << "a placeholder never stays selected";
    EXPECT_TRUE(floor.empty());

    host.FloatWhiteboard(false);
    EXPECT_EQ(host.FloatingFrame(TabPage::Whiteboard), nullptr);
    EXPECT_EQ(host.PageWindow(TabPage::Whiteboard)->GetParent()->GetParent(), book)
        << "back in its tab's container";
    EXPECT_EQ(host.Model().Tabs().size(), 2u);
    EXPECT_EQ(host.Notebook()->GetPageCount(), 2u);
    EXPECT_TRUE(host.SelectPage(TabPage::Whiteboard));
    uitest::RunUiUntil([] { return false; }, 300);
    shot = uitest::GrabClientArea(*frame);
    shot.SaveFile(std::string(::testing::TempDir()) + "/apptab-docked-again.png", wxBITMAP_TYPE_PNG);
    EXPECT_EQ(At(shot, {320, 100}), green);
    EXPECT_TRUE(floor.empty()) << "programmatic selection sends nothing";

    // Floating the selected page again: the strip's own change of selection while the tab goes is no
    // user's choice (it once rebuilt the strip inside the toolkit's removal).
    host.FloatWhiteboard(true);
    ASSERT_NE(host.FloatingFrame(TabPage::Whiteboard), nullptr);
    EXPECT_TRUE(floor.empty());
    host.FloatWhiteboard(false);
    EXPECT_EQ(host.Notebook()->GetPageCount(), 2u);
    host.DropPages();
    EXPECT_EQ(host.Notebook()->GetPageCount(), 0u);
    frame->Destroy();
}

// A tool that is missing has no window on its page: asking to float that page changes nothing, neither the
// strip (no placeholder tab) nor the page's state, and the page with a window still floats.
TEST(AppTab, APageWithoutItsToolsWindowDoesNotFloat) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(640, 480));
    CAppTab host;
    host.Create(frame);
    host.SetPageWindow(TabPage::Whiteboard, Coloured(frame, wxColour(40, 160, 60)));
    host.FloatWhiteboard(false);
    const size_t tabs = host.Model().Tabs().size(), pages = host.Notebook()->GetPageCount();
    for (TabPage page : {TabPage::Browse, TabPage::DocShare, TabPage::Lecture}) {
        SCOPED_TRACE(static_cast<int>(page));
        host.Float(page, true);
        EXPECT_FALSE(host.Model().Floating(page));
        EXPECT_EQ(host.FloatingFrame(page), nullptr);
        EXPECT_EQ(host.Model().Tabs().size(), tabs);
        EXPECT_EQ(host.Notebook()->GetPageCount(), pages) << "no placeholder tab";
        host.Float(page, false);
        EXPECT_EQ(host.Notebook()->GetPageCount(), pages);
    }
    host.FloatWhiteboard(true);
    EXPECT_TRUE(host.Model().Floating(TabPage::Whiteboard));
    EXPECT_NE(host.FloatingFrame(TabPage::Whiteboard), nullptr);
    host.FloatWhiteboard(false);
    frame->Destroy();
}

// The floating frame's close box docks the page as the command does, and the owner hears of both changes.
TEST(AppTab, TheFloatingFramesCloseBoxDocksThePageAndSaysSo) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(640, 480));
    CAppTab host;
    wxWindow* book = host.Create(frame);
    host.SetPageWindow(TabPage::Whiteboard, Coloured(frame, wxColour(40, 160, 60)));
    host.FloatWhiteboard(false);
    frame->Show();
    ASSERT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
    std::vector<std::pair<TabPage, bool>> changes;
    host.floatChanged = [&](TabPage page, bool floats) { changes.emplace_back(page, floats); };
    host.FloatWhiteboard(true);
    ASSERT_NE(host.FloatingFrame(TabPage::Whiteboard), nullptr);
    host.FloatingFrame(TabPage::Whiteboard)->Close();
    uitest::RunUiUntil([] { return false; }, 100);
    EXPECT_EQ(host.FloatingFrame(TabPage::Whiteboard), nullptr);
    EXPECT_EQ(host.PageWindow(TabPage::Whiteboard)->GetParent()->GetParent(), book);
    EXPECT_EQ(changes, (std::vector<std::pair<TabPage, bool>>{{TabPage::Whiteboard, true},
                                                              {TabPage::Whiteboard, false}}));
    host.floatChanged = nullptr;
    host.DropPages();
    frame->Destroy();
}

// The strip belongs to its parent window and may outlive the host (the main window's members go before
// its children): a change of page and the strip's destruction then reach nothing of the freed host.
TEST(AppTab, TheStripOutlivesItsHost) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(320, 240));
    wxWeakRef<wxWindow> book;
    {
        CAppTab host;
        book = host.Create(frame);
    }
    auto* strip = dynamic_cast<wxNotebook*>(book.get());
    ASSERT_NE(strip, nullptr);
    strip->AddPage(new wxPanel(strip), "one");
    strip->AddPage(new wxPanel(strip), "two");
    strip->SetSelection(1);  // sends the change of page
    EXPECT_EQ(strip->GetSelection(), 1);
    frame->Destroy();
    EXPECT_TRUE(uitest::RunUiUntil([&] { return !book; })) << "the strip went with its parent";
}

// The host's ten images are drawn pictures, each its own: not empty, not a plain square, no two alike.
TEST(AppTab, TheTabImagesAreTenDistinctPictures) {
    const std::vector<wxBitmap> images = DrawTabImages();
    ASSERT_EQ(images.size(), 10u);
    wxImage strip(20 * 10, 20);
    std::vector<wxImage> pictures;
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(images[i].GetSize(), wxSize(20, 20));
        const wxImage img = images[i].ConvertToImage();
        std::set<unsigned long> colours;
        int drawn = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const wxColour c = At(img, {x, y});
                if (c != *wxBLACK) ++drawn;
                colours.insert(c.GetRGB());
            }
        EXPECT_GT(drawn, 60) << "a picture, not a dot";
        EXPECT_LT(drawn, 400) << "black around it stays transparent";
        EXPECT_GE(colours.size(), 4u) << "more than a filled square";
        for (const wxImage& other : pictures)
            EXPECT_NE(0, memcmp(img.GetData(), other.GetData(), 20 * 20 * 3)) << "each its own";
        pictures.push_back(img);
        strip.Paste(img, static_cast<int>(i) * 20, 0);
    }
    strip.Scale(strip.GetWidth() * 4, strip.GetHeight() * 4)
        .SaveFile(std::string(::testing::TempDir()) + "/apptab-images.png", wxBITMAP_TYPE_PNG);
}

}  // namespace
