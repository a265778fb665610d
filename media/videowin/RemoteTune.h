#pragma once
// CRemoteTune: asks another participant's program to change the size, frame rate and quality of its
// camera video; OK sends the request to that user through the meeting.
#include <array>
#include <cstdint>
#include <functional>

#include "meeting/RemoteTune.h"
#include "videowin/VideoTuneDialog.h"

class CMeetingCore;

class CRemoteTune : public CVideoTuneDialog {
public:
    enum : int { IDC_SIZE = 2141 };
    static constexpr uint32_t kFirstUserId = 2000;
    using Sender = std::function<void(uint32_t target, const RemoteTuneRequest& request)>;

    CRemoteTune(wxWindow* parent, Sender send);
    uint32_t target = 0;
    int width = 160, height = 120;
    // A size chosen in the combo box: "WxH"; a text without "x" changes nothing.
    void SizeChosen(const wxString& text);
    // OK: the request goes out when the target is a user (2000 or more) and the frame rate in 1..30.
    void Accept();

private:
    Sender send_;
};

// The main window's command for a user of the meeting user list: nothing below 2000; otherwise the
// dialog runs modally and its request goes out as private command 1081 of the core's meeting.
void RunRemoteTune(wxWindow* parent, CMeetingCore& core, uint32_t user);
