/*
 * Shows the replay position on a slider and turns the user's moves of it into jumps. Progress
 * comes in as a window message and ends in OnProgress; the user's moves go out through OnReleased
 * to the function given to SetSeek. Setting the slider from code raises no scroll event, so
 * progress does not come back as a jump.
 */
#include "RecordPlayDlg.h"

#include <wx/slider.h>

#include "CoreReplayHost.h"
#include "base/LangText.h"

namespace {

plat::ui::DialogTemplate PlayTemplate() {
    return {"Play Control", 186, 34, {}};
}

}  // namespace

CRecordPlayDlg::CRecordPlayDlg(wxWindow* parent) : TemplateDialog(parent, PlayTemplate()) {
    const wxRect area = MapDialogRect(wxRect(7, 8, 172, 18));
    slider_ =
        new wxSlider(this, IDC_POSITION, 0, 0, 100, area.GetPosition(), area.GetSize(), wxSL_HORIZONTAL);
    slider_->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent&) { OnReleased(); });
    // Clicks beside the thumb and the keys move the slider without a drag; they jump as well.
    for (auto type : {wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                      wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        slider_->Bind(type, [this](wxScrollEvent&) { OnReleased(); });
    plat::ui::SetHandler(Handle(), WM_REPLAYPROGRESS, [this](plat::ui::WPARAM percent, plat::ui::LPARAM) {
        OnProgress(static_cast<int>(percent));
        return 0;
    });
}

void CRecordPlayDlg::SetLang(const std::string& section) {
    const std::string title = GetLangText("RecordPlay", "PlayControl");
    if (section == "RecordPlay" && !title.empty()) SetTitle(wxString::FromUTF8(title));
}

void CRecordPlayDlg::OnProgress(int percent) {
    if (percent < 0 || percent > 100) return;
    if (slider_->GetValue() != percent) slider_->SetValue(percent);
}

void CRecordPlayDlg::OnReleased() {
    // Until SetSeek is called the function is empty, and calling it would throw.
    if (seek_) seek_(slider_->GetValue());
}
