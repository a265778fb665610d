/*
 * Lets the user choose camera settings and weighs the bit rate they need against the measured
 * upload rate. Load copies the configuration into working members and fills the controls; after
 * that each slider or size event changes a member, and those that affect the bit rate go through
 * UpdateNeeded. A finished bandwidth test replaces the upload figure through TestDone. Nothing but
 * the greyscale switch reaches the camera before Accept, which asks for confirmation if the need
 * exceeds the upload rate, then applies the changed values and saves.
 */
#include "VideoQualitySetDlg.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>

#include "FluxClient.h"
#include "VideoBitrate.h"
#include "base/LangText.h"
#include "meeting/ClientConfig.h"
#include "msg/MessageBox.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

using plat::ui::ControlKind;
using D = CVideoQualitySetDlg;

// The Custom entries are placeholders that give a position, a size and an id; the constructor puts
// gauges and sliders in their place.
plat::ui::DialogTemplate QualityTemplate() {
    return {"Video quality",
            292,
            170,
            {
                {ControlKind::Label, 2016, "Usable bandwidth", 8, 10, 62, 10},
                {ControlKind::Custom, D::kBarUpload, "", 72, 9, 120, 10},
                {ControlKind::LabelRight, D::kUploadText, "", 194, 10, 36, 10},
                {ControlKind::Button, D::kTestBW, "Test", 236, 7, 48, 14},
                {ControlKind::Label, 2017, "Needed", 8, 26, 62, 10},
                {ControlKind::Custom, D::kBarNeeded, "", 72, 25, 120, 10},
                {ControlKind::LabelRight, D::kNeededText, "", 194, 26, 36, 10},
                {ControlKind::Label, 2021, "Picture size", 8, 46, 62, 10},
                {ControlKind::ComboBox, D::kSize, "", 72, 44, 80, 60, plat::ui::kReadOnly},
                {ControlKind::CheckBox, D::kGreyscale, "Greyscale", 164, 45, 100, 12},
                {ControlKind::Label, 2018, "Quality", 8, 68, 62, 10},
                {ControlKind::Custom, D::kQuality, "", 72, 64, 158, 16},
                {ControlKind::LabelRight, D::kQualityText, "", 236, 68, 24, 10},
                {ControlKind::Label, 2146, "High", 76, 82, 44, 10},
                {ControlKind::LabelCenter, 2148, "Medium", 129, 82, 44, 10},
                {ControlKind::LabelRight, 2147, "Low", 182, 82, 44, 10},
                {ControlKind::Label, 2019, "Frame rate", 8, 100, 62, 10},
                {ControlKind::Custom, D::kFrameRate, "", 72, 96, 158, 16},
                {ControlKind::LabelRight, D::kFrameRateText, "", 236, 100, 24, 10},
                {ControlKind::Label, 2020, "Key frames", 8, 124, 62, 10},
                {ControlKind::Custom, D::kKeyRate, "", 72, 120, 158, 16},
                {ControlKind::LabelRight, D::kKeyRateText, "", 236, 124, 24, 10},
                {ControlKind::DefaultButton, IDOK, "OK", 176, 148, 50, 14},
                {ControlKind::Button, IDCANCEL, "Cancel", 234, 148, 50, 14},
            }};
}

std::string SizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

CVideoQualitySetDlg::CVideoQualitySetDlg(wxWindow* parent, Links links)
    : TemplateDialog(parent, QualityTemplate()), links_(std::move(links)) {
    auto replace = [this](int id, auto make) {
        wxWindow* place = FindWindow(id);
        const wxRect r = place->GetRect();
        // The placeholder gives up its id before the real control takes it, otherwise
        // FindWindow(id) could return the hidden placeholder and the casts to wxGauge or wxSlider
        // would fail.
        place->SetId(wxID_ANY);
        place->Hide();
        make(r);
    };
    // The gauge range of 100 matches the 0..100 that BarPosition returns.
    for (int id : {kBarUpload, kBarNeeded})
        replace(id, [&](const wxRect& r) { new wxGauge(this, id, 100, r.GetPosition(), r.GetSize()); });
    // Each entry is a control id with its lowest and highest value; the slider starts at the
    // lowest until Load sets the real one.
    const std::pair<int, std::pair<int, int>> sliders[] = {
        {kQuality, {3, 20}}, {kFrameRate, {1, 30}}, {kKeyRate, {1, 15}}};
    for (const auto& [id, range] : sliders) {
        // The init-captures copy the structured bindings, which C++17 does not allow a lambda to
        // capture directly.
        replace(id, [&, id = id, range = range](const wxRect& r) {
            auto* slider =
                new wxSlider(this, id, range.first, range.first, range.second, r.GetPosition(), r.GetSize());
            // Captures the id by value because the handler lives as long as the slider, long after
            // this loop has ended.
            auto moved = [this, id](wxScrollEvent& e) {
                if (id == kQuality) QualityMoved(e.GetPosition());
                if (id == kFrameRate) FrameRateMoved(e.GetPosition());
                if (id == kKeyRate) KeyRateMoved(e.GetPosition());
                SetNumber(id == kQuality     ? kQualityText
                          : id == kFrameRate ? kFrameRateText
                                             : kKeyRateText,
                          e.GetPosition());
            };
            slider->Bind(wxEVT_SCROLL_THUMBRELEASE, moved);
            slider->Bind(wxEVT_SCROLL_CHANGED, moved);
            // Tracking events keep the number and the needed rate in step while the thumb is still
            // being dragged; the other two report the final position.
            slider->Bind(wxEVT_SCROLL_THUMBTRACK, moved);
        });
    }
    Bind(
        wxEVT_COMBOBOX, [this](wxCommandEvent& e) { SizeChosen(e.GetString().utf8_string()); }, kSize);
    OnCommand(kGreyscale, [this] {
        auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kGreyscale));
        // Greyscale is passed on as soon as the box is clicked, so Accept has nothing to do for
        // it.
        if (box && links_.setGreyscale) links_.setGreyscale(box->GetValue());
    });
    OnCommand(kTestBW, [this] {
        if (links_.testBandwidth) links_.testBandwidth([this](double upload) { TestDone(upload); });
    });
    OnCommand(IDOK, [this] {
        // A declined confirmation leaves the dialog open with the chosen values intact.
        if (Accept()) EndDialog(IDOK);
    });
}

wxComboBox* CVideoQualitySetDlg::SizeBox() const {
    return dynamic_cast<wxComboBox*>(FindWindow(kSize));
}

void CVideoQualitySetDlg::SetNumber(int id, double value) {
    char text[32];
    // The cast drops the fraction, so 149.9 is shown as 149.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    if (wxWindow* w = FindWindow(id)) w->SetLabel(text);
}

// Recomputes the need from the working members, so it must run after a change to size, quality or
// frame rate. The defaults of 320 x 240, quality 10 and 8 frames give 64 kbit/s, which puts the
// bar at 64 x 100 / 1024 = 6. The key-frame rate does not enter the estimate.
void CVideoQualitySetDlg::UpdateNeeded() {
    neededKbps_ = bandwidth::EstimateBitrate(width_, height_, quality_, frameRate_);
    if (auto* bar = dynamic_cast<wxGauge*>(FindWindow(kBarNeeded)))
        bar->SetValue(bandwidth::BarPosition(neededKbps_));
    SetNumber(kNeededText, neededKbps_);
}

// Without a configuration the working members keep their current values and the controls are
// filled from those.
void CVideoQualitySetDlg::Load() {
    if (links_.config) {
        width_ = links_.config->cap_width;
        height_ = links_.config->cap_height;
        quality_ = links_.config->video_quality;
        frameRate_ = links_.config->framerate;
        keyRate_ = links_.config->keyrate;
    }
    uploadKbps_ = kStartUpload;
    // The shared value is reset along with the member, so an earlier measurement does not carry
    // over; CBandWithTest::ShowResult reads the same value.
    bandwidth::UploadKbps = kStartUpload;
    if (auto* bar = dynamic_cast<wxGauge*>(FindWindow(kBarUpload)))
        bar->SetValue(bandwidth::BarPosition(uploadKbps_));
    SetNumber(kUploadText, uploadKbps_);
    UpdateNeeded();
    wxComboBox* box = SizeBox();
    box->Clear();
    // Inserts at the top and skips sizes already listed, so later additions stand higher. A device
    // offering 640x480 and 1280x720 yields 160x120, 320x240, 1280x720, 640x480 when there is no DV
    // format.
    auto addTop = [box](const std::string& text) {
        if (box->FindString(text, true) == wxNOT_FOUND) box->Insert(wxString::FromUTF8(text), 0);
    };
    if (links_.captureSizes)
        for (const auto& [w, h] : links_.captureSizes()) addTop(SizeText(w, h));
    for (const char* text : {"640x480", "320x240", "160x120"}) addTop(text);
    if (links_.hasDvFormat && links_.hasDvFormat())
        for (const char* text : {"720x576", "360x288"}) addTop(text);
    int selected = box->FindString(SizeText(width_, height_), true);
    // The fixed sizes added above include 320x240, so this second search finds an entry.
    if (selected == wxNOT_FOUND) selected = box->FindString("320x240", true);
    box->SetSelection(selected);
    const std::pair<int, int> sliders[] = {
        {kQuality, quality_}, {kFrameRate, frameRate_}, {kKeyRate, keyRate_}};
    for (const auto& [id, value] : sliders)
        if (auto* s = dynamic_cast<wxSlider*>(FindWindow(id))) s->SetValue(value);
    // Setting a slider from code raises no scroll event, so the numbers beside the sliders have to
    // be written here.
    SetNumber(kQualityText, quality_);
    SetNumber(kFrameRateText, frameRate_);
    SetNumber(kKeyRateText, keyRate_);
    if (auto* grey = dynamic_cast<wxCheckBox*>(FindWindow(kGreyscale)))
        grey->SetValue(links_.greyscale && links_.greyscale());
}

void CVideoQualitySetDlg::SetLang() {
    static constexpr char kSection[] = "video_quality_set";
    const std::string title = GetLangText(kSection, "VideoQualitySet");
    if (!title.empty()) SetTitle(wxString::FromUTF8(title));
    const std::pair<int, LangKey> texts[] = {
        {2016, LangKey{kSection, "UseableBandWidth"}}, {2017, LangKey{kSection, "ActualBW"}},
        {2021, LangKey{kSection, "Resolution"}},       {kTestBW, LangKey{kSection, "TestBW"}},
        {2018, LangKey{kSection, "VideoQuality"}},     {2019, LangKey{kSection, "DynamicEffect"}},
        {2020, LangKey{kSection, "SwitchSpeed"}},      {IDOK, LangKey{kSection, "Sure"}},
        {IDCANCEL, LangKey{kSection, "Cancel"}},       {kGreyscale, LangKey{kSection, "Greyscale"}},
        {2146, LangKey{kSection, "HighQuality"}},      {2148, LangKey{kSection, "MidQuality"}},
        {2147, LangKey{kSection, "LowQuality"}}};
    // A missing control or an empty translation is skipped, which leaves the template's English
    // text.
    for (const auto& [id, key] : texts) {
        const std::string text = GetLangText(key);
        if (wxWindow* w = FindWindow(id); w && !text.empty()) w->SetLabel(wxString::FromUTF8(text));
    }
}

void CVideoQualitySetDlg::QualityMoved(int value) {
    quality_ = value;
    UpdateNeeded();
}

void CVideoQualitySetDlg::FrameRateMoved(int value) {
    frameRate_ = value;
    UpdateNeeded();
}

// Splits a list entry at the "x": "720x576" becomes 720 and 576, which at quality 10 and 8 frames
// needs 345 kbit/s. Text without an "x", or with a side that atoi does not read as a positive
// number, leaves the size unchanged.
void CVideoQualitySetDlg::SizeChosen(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return;
    const int w = std::atoi(text.substr(0, x).c_str());
    const int h = std::atoi(text.substr(x + 1).c_str());
    if (w <= 0 || h <= 0) return;
    width_ = w;
    height_ = h;
    UpdateNeeded();
}

// Replaces the starting figure with the measured one; Accept compares against this value from then
// on.
void CVideoQualitySetDlg::TestDone(double upload) {
    uploadKbps_ = upload;
    if (auto* bar = dynamic_cast<wxGauge*>(FindWindow(kBarUpload)))
        bar->SetValue(bandwidth::BarPosition(upload));
    SetNumber(kUploadText, upload);
}

bool CVideoQualitySetDlg::Accept() {
    // An equal rate passes without a question. With the starting 150 kbit/s, 640x480 at quality 10
    // and 15 frames needs 4 x 120 = 480 and so asks first.
    if (neededKbps_ > uploadKbps_) {
        const bool yes =
            links_.confirmOverLimit
                ? links_.confirmOverLimit()
                : LangMessageBox("BandWidthLimit", plat::ui::MB_OKCANCEL | plat::ui::MB_ICONINFORMATION,
                                 Handle()) == plat::ui::IDOK;
        // Returns before anything is applied, so declining changes neither the camera nor the
        // configuration.
        if (!yes) return false;
    }
    ClientConfig* c = links_.config;
    if (!c) return true;
    // Each setting is compared with the stored one, so an unchanged value does not disturb the
    // camera. The stored value is updated even when the matching operation is empty.
    if (quality_ != c->video_quality) {
        if (links_.setQuality) links_.setQuality(quality_);
        c->video_quality = quality_;
    }
    if (frameRate_ != c->framerate) {
        if (links_.setFrameRate) links_.setFrameRate(frameRate_);
        c->framerate = frameRate_;
    }
    // Both sides count: a size with the same width and another height is a new size too.
    if (width_ != c->cap_width || height_ != c->cap_height) {
        // The capture format stays as configured; only the size is new.
        if (links_.reopen) links_.reopen(width_, height_, c->cap_format);
        c->cap_width = width_;
        c->cap_height = height_;
    }
    if (keyRate_ != c->keyrate) {
        if (links_.setKeyInterval) links_.setKeyInterval(keyRate_);
        c->keyrate = keyRate_;
    }
    // Saves once, after all fields are updated, and does so even if none of them changed.
    c->Save();
    return true;
}
