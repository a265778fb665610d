#pragma once
// CVideoQualitySetDlg: the camera's picture size, quality, frame rate and key-frame rate, with the bit
// rate these need beside the upload bandwidth a test measured; settings that need more than was
// measured are accepted only after the user confirms.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/DialogTemplate.h"

class ClientConfig;
class wxGauge;
class wxSlider;
class wxComboBox;

class CVideoQualitySetDlg : public plat::ui::TemplateDialog {
public:
    enum {
        kBarUpload = 1072,
        kBarNeeded = 1073,
        kQuality = 1059,
        kFrameRate = 1060,
        kKeyRate = 1061,
        kQualityText = 1013,
        kFrameRateText = 1014,
        kKeyRateText = 1015,
        kUploadText = 1016,
        kNeededText = 1017,
        kTestBW = 1025,
        kSize = 2141,
        kGreyscale = 2140,
    };
    // The camera and the bandwidth test as the dialog acts on them; an empty operation does nothing.
    struct Links {
        ClientConfig* config = nullptr;
        std::function<std::vector<std::pair<int, int>>()> captureSizes;  // what the device offers
        std::function<bool()> hasDvFormat;
        std::function<bool()> greyscale;
        std::function<void(bool)> setGreyscale;
        std::function<void(int)> setQuality, setFrameRate, setKeyInterval;
        std::function<void(int width, int height, uint32_t format)> reopen;
        // Runs a bandwidth test and calls back (UI thread) with the upload result.
        std::function<void(std::function<void(double)> done)> testBandwidth;
        // Asks whether settings over the measured bandwidth are wanted; "BandWidthLimit" by default.
        std::function<bool()> confirmOverLimit;
    };
    static constexpr double kStartUpload = 150;

    CVideoQualitySetDlg(wxWindow* parent, Links links);
    // Reads the configuration and fills the controls (what opening the dialog does).
    void Load();
    // Texts of the language section "video_quality_set".
    void SetLang();
    // What the controls do (also for tests).
    void QualityMoved(int value);
    void FrameRateMoved(int value);
    void KeyRateMoved(int value) { keyRate_ = value; }
    void SizeChosen(const std::string& text);
    void TestDone(double upload);
    // OK: false when the user declined and the dialog stays open.
    bool Accept();

    double NeededKbps() const { return neededKbps_; }
    double UploadKbps() const { return uploadKbps_; }
    int ChosenWidth() const { return width_; }
    int ChosenHeight() const { return height_; }
    wxComboBox* SizeBox() const;

private:
    void UpdateNeeded();
    void SetNumber(int id, double value);

    Links links_;
    int width_ = 320, height_ = 240, quality_ = 10, frameRate_ = 8, keyRate_ = 3;
    double neededKbps_ = 0;
    double uploadKbps_ = kStartUpload;
};
