// The small controls on screen: the image button's hover picture, the splitter bar's limits, the link's
// colours, the status bar's Korean pane and the code-page static.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "UiTestSupport.h"
#include "controls/IconButton.h"
#include "controls/SplitBar.h"
#include "controls/StaticLink.h"
#include "controls/UStatic.h"
#include "controls/UStatusBarCtrl.h"

namespace {

// Each test puts its controls into a real frame owned by Shown, drives them through their own
// methods and compares what they report; where drawing matters, it also looks at pixels grabbed
// from the screen. The controls are children of the frame, so the frame deletes them and no test
// does. The frame starts hidden, and a test must call Show before it grabs a picture.
struct Shown {
    Shown() : frame(new wxFrame(nullptr, wxID_ANY, "small", wxPoint(0, 0), wxSize(600, 400))) {}
    void Show() {
        frame->Show();
        EXPECT_TRUE(uitest::RunUiUntil([&] { return frame->IsShownOnScreen(); }));
        // A condition that never holds keeps the loop running to its limit, which gives pending
        // paints time to finish; the result is expected to be false and is dropped.
        uitest::RunUiUntil([] { return false; }, 200);
    }
    ~Shown() { frame->Destroy(); }
    wxFrame* frame;
};

TEST(IconButton, HoverShowsTheHoverImageOnlyWhenThereIsOne) {
    Shown s;
    auto* button = new CIconButton(s.frame, 1, wxPoint(0, 0), wxSize(20, 20));
    EXPECT_EQ(button->ShownImage(), -1) << "no image list, nothing shown";
    wxImageList images(20, 20);
    for (const wxColour& c : {*wxRED, *wxBLUE}) {
        wxImage img(20, 20);
        img.SetRGB(wxRect(0, 0, 20, 20), c.Red(), c.Green(), c.Blue());
        images.Add(wxBitmap(img));
    }
    button->SetImageList(&images);
    // The -1 means no hover picture, so hovering still shows picture 0. The later SetImages(0, 1)
    // takes effect at once, with hovering left on.
    button->SetImages(0, -1);
    button->SetHovering(true);
    EXPECT_EQ(button->ShownImage(), 0);
    button->SetImages(0, 1);
    EXPECT_EQ(button->ShownImage(), 1);
    s.Show();
    const wxImage shot = uitest::GrabClientArea(*button);
    EXPECT_EQ(wxColour(shot.GetRed(10, 10), shot.GetGreen(10, 10), shot.GetBlue(10, 10)), *wxBLUE);
    button->SetHovering(false);
    EXPECT_EQ(button->ShownImage(), 0);
    // Locals die in reverse order, so images goes before s and its button; the pointer must be
    // cleared first.
    button->SetImageList(nullptr);  // the list dies before the button
}

TEST(SplitBar, StopsAtItsLimitsWithoutChangingItsHeight) {
    Shown s;
    s.Show();
    auto* bar = new CSplitBar(s.frame, wxPoint(0, 150), wxSize(600, 6));
    bar->SetLimits(50, 80);
    int moved = 0;
    bar->onMoved = [&] { ++moved; };
    const int parentHeight = s.frame->GetClientSize().y;
    bar->MoveTo(10);
    EXPECT_EQ(bar->GetRect(), wxRect(0, 50, 600, 6));
    bar->MoveTo(parentHeight);
    // 86 is the limit of 80 plus the bar's own height of 6: in a client area 400 high the top
    // stops at 314 and the lower edge at 320.
    EXPECT_EQ(bar->GetRect(), wxRect(0, parentHeight - 86, 600, 6));
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(bar->GetId(), 109);
}

TEST(StaticLink, OpensOnlyWebAddressesAndTurnsPurpleWhenOpened) {
    Shown s;
    std::vector<std::string> opened;
    bool succeed = false;
    // The opener is shared by all links and captures this test's locals by reference, so it is
    // replaced again before the test returns.
    CHyperlink::Opener() = [&](const std::string& url) {
        opened.push_back(url);
        return succeed;
    };
    auto* link = new CStaticLink(s.frame, 2, "site", "file:///etc/passwd");
    link->Click();
    EXPECT_TRUE(opened.empty()) << "not a web address";
    EXPECT_EQ(link->GetForegroundColour(), CStaticLink::kUnvisited);
    link->Hyperlink() = "https://example.invalid/";
    link->Click();
    EXPECT_EQ(link->GetForegroundColour(), CStaticLink::kUnvisited) << "failed to open";
    succeed = true;
    link->Click();
    // The failed try and the successful one; the file address never reached the opener.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(link->GetForegroundColour(), CStaticLink::kVisited);
    CHyperlink empty;
    EXPECT_FALSE(empty.Navigate());
    CHyperlink::Opener() = [](const std::string&) { return false; };
}

TEST(StatusBarAndStatic, ShowKoreanNamesInTheirCodePage) {
    Shown s;
    auto* bar = new UStatusBarCtrl(s.frame);
    s.frame->SetStatusBar(bar);
    bar->SetMeeting("\xC7\xD1\xB1\xB9", 949);
    bar->SetText("ready", 936);
    auto* label = new UStatic(s.frame, 3, wxPoint(0, 0), wxSize(200, 40));
    label->SetCodePage(949);
    label->SetText("\xC7\xD1\xB1\xB9");
    s.Show();
    EXPECT_TRUE(bar->GetStatusText(1).EndsWith(wxString::FromUTF8("한국")));
    EXPECT_EQ(bar->GetStatusText(0), "ready");
    wxRect pane;
    ASSERT_TRUE(bar->GetFieldRect(1, pane));
    EXPECT_GE(pane.x, 138);
    EXPECT_LE(pane.x, 146);
    EXPECT_EQ(label->GetText(), "\xC7\xD1\xB1\xB9");
    const wxImage shot = uitest::GrabClientArea(*label);
    shot.SaveFile(std::string(::testing::TempDir()) + "/ustatic.png", wxBITMAP_TYPE_PNG);
    const wxSize size = label->GetClientSize();  // the frame's only child fills it
    EXPECT_GT(uitest::DarkPixels(shot, wxRect(size.x / 2 - 40, size.y / 2 - 10, 80, 20), 450), 20)
        << "drawn in the middle";
    // Text drawn from the left edge would put dark pixels here, so this and the check above
    // together prove the centring.
    EXPECT_EQ(uitest::DarkPixels(shot, wxRect(0, 0, size.x / 2 - 40, size.y), 450), 0) << "centred";
}

}  // namespace
