// The lecture page: it hands the lecture server its listener and its own window as the viewer's parent,
// shows the viewer and keeps it 2 pixels in from the sides and 2 above the bottom; closing only hides it.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "OratelDlg.h"
#include "UiTestSupport.h"
#include "sys/Paths.h"
#include "ui/WindowMap.h"

namespace {

// A lecture server whose viewer is a dark panel built under the window behind the parent handle.
class FakeLectureServer final : public IOratel {
public:
    plat::com::HRESULT QueryInterface(const plat::com::Guid&, void** out) override {
        *out = nullptr;
        return plat::com::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    plat::com::HRESULT Create(plat::ui::Hwnd parent, IOratelListen* l, plat::ui::Hwnd* viewerOut) override {
        listener = l;
        wxWindow* parentWindow = plat::ui::TargetWindow(parent);
        if (!parentWindow) return plat::com::S_FALSE;
        viewer = new wxPanel(parentWindow, wxID_ANY);
        viewer->SetBackgroundColour(*wxBLACK);
        viewer->Hide();
        viewerHandle = plat::ui::CreateDirectTarget();
        plat::ui::SetTargetWindow(viewerHandle, viewer);
        if (viewerOut) *viewerOut = viewerHandle;
        return plat::com::S_OK;
    }
    plat::com::HRESULT GetSafeHwnd(plat::ui::Hwnd* out) override {
        *out = viewerHandle;
        return plat::com::S_OK;
    }
    plat::com::HRESULT OnReceive(const uint8_t*, uint32_t) override { return plat::com::S_OK; }
    plat::com::HRESULT BeginLecture(plat::ui::Hwnd) override { return plat::com::S_OK; }
    plat::com::HRESULT SetLanguage(plat::com::BSTR, plat::com::BSTR) override { return plat::com::S_OK; }
    plat::com::HRESULT Destroy() override { return plat::com::S_OK; }

    IOratelListen* listener = nullptr;
    wxPanel* viewer = nullptr;
    plat::ui::Hwnd viewerHandle{};
};

TEST(OratelDlg, HoldsTheViewerSizedToThePageAndOnlyHidesOnClose) {
    FakeLectureServer server;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Lecture", wxPoint(0, 0), wxSize(420, 320));
    int ended = 0;
    auto* page = new COratelDlg(
        frame, &server, plat::ui::Hwnd{}, [&] { ++ended; }, "Oratel");
    frame->Show();
    ASSERT_NE(server.viewer, nullptr);
    EXPECT_EQ(server.viewer->GetParent(), page);
    EXPECT_TRUE(server.viewer->IsShown());
    ASSERT_NE(server.listener, nullptr);
    server.listener->EndLecture();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(page->GetLabel(), "Oratel");

    page->SetSize(0, 0, 300, 200);
    EXPECT_EQ(server.viewer->GetRect(), wxRect(2, 0, 296, 198));
    wxYield();
    frame->Refresh();
    frame->Update();
    wxYield();
    // As the screen shows it: the dark viewer inside the page, a light 2-pixel margin at its left.
    const wxPoint origin = page->GetScreenPosition();
    const wxImage shot = uitest::GrabScreen(wxRect(origin, wxSize(300, 200)));
    shot.SaveFile((plat::DataFolder() / "lecture-page.png").string(), wxBITMAP_TYPE_PNG);
    EXPECT_GT(uitest::DarkPixels(shot, wxRect(10, 10, 280, 180), 60), 280 * 180 * 9 / 10);
    EXPECT_EQ(uitest::DarkPixels(shot, wxRect(0, 10, 2, 180), 60), 0);

    page->Close();
    EXPECT_FALSE(page->IsShown());
    EXPECT_TRUE(server.viewer->IsShown()) << "the viewer and its listener stay";
    EXPECT_EQ(page->Viewer(), server.viewer);
    frame->Destroy();
    wxYield();
}

TEST(OratelDlg, WithoutALectureServerThePageIsEmpty) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Lecture");
    auto* page = new COratelDlg(frame, nullptr, plat::ui::Hwnd{}, {}, "Oratel");
    page->SetSize(0, 0, 200, 100);
    EXPECT_EQ(page->Viewer(), nullptr);
    EXPECT_TRUE(page->GetChildren().empty());
    frame->Destroy();
    wxYield();
}

}  // namespace
