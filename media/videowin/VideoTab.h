#pragma once
// CVideoTab: the main window's video tab: the local camera preview as its first page, and the page the
// main place's window is shown on when it is put there.
#include <wx/notebook.h>

#include <memory>

class CSmallVideo;
struct LangKey;

class CVideoTab : public wxNotebook {
public:
    static constexpr int kId = 230;
    explicit CVideoTab(wxWindow* parent);
    // The local preview window (built for 320 x 240): no full-screen, close, sound or video buttons, no
    // menu, no control strip; a page titled with ("others", "LocalVideo"). stretch: its drawer, as for
    // CSmallVideo.
    CSmallVideo* AddLocalVideo(bool stretch = false);
    CSmallVideo* LocalVideo() const { return local_; }
    // Puts a window (back) on a page of its own titled with the text of title; nothing when it is one.
    void PutWindow(CSmallVideo* window, const LangKey& title);
    // Takes the window's page out without destroying the window; false when it has none.
    bool TakeWindow(CSmallVideo* window);
    // Labels the pages again from the current language: the local video ("others", "LocalVideo"), any
    // other page ("others", "MainSpeaker").
    void RefreshTexts();

private:
    CSmallVideo* local_ = nullptr;
};
