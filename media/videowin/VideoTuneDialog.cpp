/*
 * Replaces two template controls by sliders and keeps each slider, its number field and its stored
 * value in step. User input and SetValues both end in SliderReleased, so there is one place where
 * a value changes.
 */
#include "videowin/VideoTuneDialog.h"

#include <wx/slider.h>
#include <wx/textctrl.h>

#include "base/LangText.h"

CVideoTuneDialog::CVideoTuneDialog(wxWindow* parent, const plat::ui::DialogTemplate& tmpl)
    : TemplateDialog(parent, tmpl) {
    for (int id : {IDC_QUALITY, IDC_RATE}) {
        // The template control only supplies the position and size. It gives up its id before the
        // slider takes it, otherwise FindWindow(id) could return the hidden control and Slider()
        // would answer null.
        wxWindow* place = FindWindow(id);
        const wxRect r = place->GetRect();
        place->SetId(wxID_ANY);
        place->Hide();
        const bool quality = id == IDC_QUALITY;
        auto* slider = new wxSlider(this, id, quality ? 10 : 6, quality ? kMinQuality : kMinRate,
                                    quality ? kMaxQuality : kMaxRate, r.GetPosition(), r.GetSize());
        auto released = [this, id](wxScrollEvent& e) { SliderReleased(id, e.GetPosition()); };
        // One drag may raise both events; handling the same position twice gives the same result.
        slider->Bind(wxEVT_SCROLL_THUMBRELEASE, released);
        slider->Bind(wxEVT_SCROLL_CHANGED, released);
    }
}

wxSlider* CVideoTuneDialog::Slider(int id) const {
    return dynamic_cast<wxSlider*>(FindWindow(id));
}

void CVideoTuneDialog::SliderReleased(int id, int position) {
    const bool quality = id == IDC_QUALITY;
    (quality ? quality_ : frameRate_) = position;
    if (wxSlider* s = Slider(id)) s->SetValue(position);
    // ChangeValue, unlike SetValue, sends no text event, so showing the number does not look like
    // typing.
    if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(quality ? IDC_QUALITY_FIELD : IDC_RATE_FIELD)))
        field->ChangeValue(wxString::Format("%d", position));
}

void CVideoTuneDialog::SetValues(int quality, int frameRate) {
    SliderReleased(IDC_QUALITY, quality);
    SliderReleased(IDC_RATE, frameRate);
}

void CVideoTuneDialog::SetText(int id, const LangKey& key) {
    const std::string text = GetLangText(key);
    // A missing translation keeps the wording from the template.
    if (text.empty()) return;
    if (id == 0)
        SetTitle(wxString::FromUTF8(text));
    else if (wxWindow* w = FindWindow(id))
        w->SetLabel(wxString::FromUTF8(text));
}
