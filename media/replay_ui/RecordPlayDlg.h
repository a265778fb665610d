#pragma once
// CRecordPlayDlg: the replay position on a slider (0 to 100), moved by WM_REPLAYPROGRESS; releasing the
// slider jumps the replay there.
#include <functional>
#include <string>

#include "ui/DialogTemplate.h"

class wxSlider;

class CRecordPlayDlg : public plat::ui::TemplateDialog {
public:
    static constexpr int kTemplateId = 268;
    static constexpr int IDC_POSITION = 2086;

    explicit CRecordPlayDlg(wxWindow* parent);
    // Where a released slider's position goes (the record player's SeekToPercent).
    void SetSeek(std::function<void(int percent)> seek) { seek_ = std::move(seek); }
    // With "RecordPlay": the title "PlayControl".
    void SetLang(const std::string& section);
    // WM_REPLAYPROGRESS: the slider moves there unless it is there already.
    void OnProgress(int percent);
    // The user let go of the slider.
    void OnReleased();
    wxSlider* Slider() const { return slider_; }

private:
    wxSlider* slider_ = nullptr;
    std::function<void(int)> seek_;
};
