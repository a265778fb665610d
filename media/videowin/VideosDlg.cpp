/*
 * Keeps an ordered list of video windows on one page and tiles them again after an add, a remove
 * or a page resize, except in full-screen mode. Adding and removing change the list under the lock
 * and release it before calling Layout, which holds it for the whole pass. Videos returns a copy,
 * so a caller can walk it while the list changes.
 */
#include "videowin/VideosDlg.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "videowin/SmallVideo.h"
#include "videowin/VideoLayout.h"

CVideosDlg::CVideosDlg(wxWindow* page, std::function<bool()> fullScreen)
    : page_(page), fullScreen_(std::move(fullScreen)) {
    page_->SetBackgroundColour(*wxWHITE);
    page_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (!FullScreen()) Layout();
        e.Skip();
    });
}

void CVideosDlg::AddVideo(CSmallVideo* window) {
    if (window->GetParent() != page_ && !window->IsFloating()) window->Reparent(page_);
    {
        std::lock_guard hold(lock_);
        // A window added twice keeps its first place in the order and gets one cell.
        if (std::find(videos_.begin(), videos_.end(), window) == videos_.end()) videos_.push_back(window);
    }
    window->Show();
    if (!FullScreen()) Layout();
}

void CVideosDlg::RemoveVideo(CSmallVideo* window) {
    {
        std::lock_guard hold(lock_);
        videos_.erase(std::remove(videos_.begin(), videos_.end(), window), videos_.end());
    }
    if (!FullScreen()) Layout();
}

std::vector<CSmallVideo*> CVideosDlg::Videos() {
    std::lock_guard hold(lock_);
    return videos_;
}

void CVideosDlg::Layout(CSmallVideo* focus) {
    std::lock_guard hold(lock_);
    VideoLayout layout;
    layout.SetParent(page_);
    for (CSmallVideo* window : videos_) {
        window->ShowControls(true);
        window->SetDisplayMode(0);
        // The focus window goes to ArrangeWithFocus separately; floating and zoomed windows take
        // no cell.
        if (window != focus && !window->IsFloating() && !window->IsZoomed()) layout.Add(window);
    }
    constexpr int kStrip = CSmallVideo::kStripHeight;
    if (focus)
        layout.ArrangeWithFocus(focus, 2, 0, 0, 0, kStrip, 4, 3);
    else
        layout.ArrangeGrid(0, kStrip, 4, 3);
    page_->Refresh();
}
