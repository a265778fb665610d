#pragma once
// CVideosDlg: the speaker-videos page: the participants' video windows in the order they were added,
// laid out as a grid or around a focus window on a white page.
#include <wx/window.h>

#include <functional>
#include <mutex>
#include <vector>

class CSmallVideo;

class CVideosDlg {
public:
    // The page it arranges (the tool tab host's speaker page); fullScreen: whether the main window is in
    // full-screen mode, when adding and removing do not lay out.
    CVideosDlg(wxWindow* page, std::function<bool()> fullScreen = {});
    wxWindow* Page() const { return page_; }
    void AddVideo(CSmallVideo* window);
    void RemoveVideo(CSmallVideo* window);
    // Every window gets its controls and display mode 0; all but the focus window and floating windows
    // are arranged.
    void Layout(CSmallVideo* focus = nullptr);
    std::vector<CSmallVideo*> Videos();

private:
    bool FullScreen() const { return fullScreen_ && fullScreen_(); }
    wxWindow* page_;
    std::function<bool()> fullScreen_;
    std::recursive_mutex lock_;
    std::vector<CSmallVideo*> videos_;
};
