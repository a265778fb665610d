/*
 * Builds the dialog for a played file's coding settings on top of the shared tuning dialog, which
 * holds the chosen quality and frame rate. The constructor fills in the starting values and the
 * translated texts, and the encoder is touched only when OK is accepted.
 */
#include "videowin/MediaQualityDlg.h"

#include "base/LangText.h"

namespace {

using plat::ui::ControlKind;

constexpr char kSection[] = "video_quality_set";

// The English texts are placeholders that the constructor replaces by control id, so ids 2018 and
// 2019 must match the ones used there.
plat::ui::DialogTemplate QualityTemplate() {
    return {
        "Video quality",
        200,
        80,
        {
            {ControlKind::Label, 2018, "Quality", 8, 12, 60, 10},
            {ControlKind::Custom, CVideoTuneDialog::IDC_QUALITY, "", 70, 8, 96, 16},
            {ControlKind::Edit, CVideoTuneDialog::IDC_QUALITY_FIELD, "", 170, 10, 22, 12,
             plat::ui::kReadOnly},
            {ControlKind::Label, 2019, "Frame rate", 8, 36, 60, 10},
            {ControlKind::Custom, CVideoTuneDialog::IDC_RATE, "", 70, 32, 96, 16},
            {ControlKind::Edit, CVideoTuneDialog::IDC_RATE_FIELD, "", 170, 34, 22, 12, plat::ui::kReadOnly},
            {ControlKind::DefaultButton, plat::ui::IDOK, "OK", 84, 58, 50, 14},
            {ControlKind::Button, plat::ui::IDCANCEL, "Cancel", 142, 58, 50, 14},
        }};
}

}  // namespace

CMediaQualityDlg::CMediaQualityDlg(wxWindow* parent, FileVideoEncoderPort& encoder, int quality,
                                   int frameRate)
    : CVideoTuneDialog(parent, QualityTemplate()), encoder_(encoder) {
    SetValues(quality, frameRate);
    SetText(2018, LangKey{kSection, "VideoQuality"});
    SetText(2019, LangKey{kSection, "DynamicEffect"});
    SetText(plat::ui::IDOK, LangKey{kSection, "Sure"});
    SetText(plat::ui::IDCANCEL, LangKey{kSection, "Cancel"});
    OnCommand(plat::ui::IDOK, [this] { Accept(); });
}

// The encoder is held by reference and must outlive the dialog. Both settings are passed on before
// the dialog ends.
void CMediaQualityDlg::Accept() {
    encoder_.SetQuality(quality_);
    encoder_.SetFrameRate(frameRate_);
    EndDialog(plat::ui::IDOK);
}
