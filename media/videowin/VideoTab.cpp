/*
 * Keeps video windows as notebook pages, where a window can leave its page and come back without
 * being destroyed. AddLocalVideo has to run before LocalVideo gives a window, and both placing and
 * taking search the pages by window pointer, so page order does not matter.
 */
#include "videowin/VideoTab.h"

#include "base/LangText.h"
#include "videowin/SmallVideo.h"

CVideoTab::CVideoTab(wxWindow* parent)
    : wxNotebook(parent, kId, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM) {}

CSmallVideo* CVideoTab::AddLocalVideo(bool stretch) {
    if (local_) return local_;
    local_ = new CSmallVideo(320, 240, this, {}, stretch);
    local_->DisableFullScreenButton(true);
    local_->DisableCloseButton(true);
    local_->DisableContextMenu(true);
    local_->DisableMediaButtons(true);
    local_->ShowControls(false);
    PutWindow(local_, LangKey{"others", "LocalVideo"});
    return local_;
}

void CVideoTab::PutWindow(CSmallVideo* window, const LangKey& title) {
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (GetPage(i) == window) return;
    // A notebook page has to be a child of the notebook, and a window coming back from another
    // host is not one yet.
    if (window->GetParent() != this) window->Reparent(this);
    AddPage(window, wxString::FromUTF8(GetLangText(title)), true);
    window->LayoutVideo();
}

bool CVideoTab::TakeWindow(CSmallVideo* window) {
    for (size_t i = 0; i < GetPageCount(); ++i) {
        if (GetPage(i) != window) continue;
        // RemovePage only detaches the page, unlike DeletePage; the window stays a child of the
        // notebook until the caller gives it another parent.
        RemovePage(i);
        return true;
    }
    return false;
}

void CVideoTab::RefreshTexts() {
    for (size_t i = 0; i < GetPageCount(); ++i)
        SetPageText(i, wxString::FromUTF8(GetPage(i) == local_ ? GetLangText("others", "LocalVideo")
                                                               : GetLangText("others", "MainSpeaker")));
}
