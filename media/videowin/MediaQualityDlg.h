#pragma once
// CMediaQualityDlg: the quality and frame rate at which a media file played into the meeting is coded;
// OK gives them to the file's video coder.
#include "ports/MediaPorts.h"
#include "videowin/VideoTuneDialog.h"

class CMediaQualityDlg : public CVideoTuneDialog {
public:
    // The sliders start at the coder's current quality and frame rate.
    CMediaQualityDlg(wxWindow* parent, FileVideoEncoderPort& encoder, int quality, int frameRate);
    void Accept();

private:
    FileVideoEncoderPort& encoder_;
};
