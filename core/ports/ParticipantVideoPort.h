#pragma once
// What the meeting state needs of a participant's video window: its message target and the time its last
// video packet arrived. The window class of the video engine implements it.
#include <cstdint>

#include "msg/MessageRegistry.h"

class ParticipantVideoPort {
public:
    virtual ~ParticipantVideoPort() = default;
    // The window's message target (WM_CLOSE closes it on the UI thread).
    virtual plat::ui::Hwnd GetHwnd() const = 0;
    // Seconds since 1970 at which the last video packet for this window arrived; 0 before the first.
    virtual uint32_t GetLastFrameTime() const = 0;
    // The main-place window, on the UI thread: shows the video of this user from now on (0: nobody).
    virtual void ShowUser(uint32_t /*user*/) {}
    // The main-place window, on the UI thread: clears the picture.
    virtual void Blank() {}
    // A received coded video packet for this window (copied; valid during the call).
    virtual void OnVideoPacket(const uint8_t* /*data*/, uint32_t /*length*/) {}
    // A received audio packet behind its 10-byte media prefix, pushed into the window's jitter buffer.
    virtual void OnAudioPacket(const uint8_t* /*data*/, uint32_t /*length*/) {}
    // The mixer: false when the window has no jitter buffer; else one block of 160 samples is pulled
    // from it into block.
    virtual bool PullAudioBlock(int16_t* /*block*/) { return false; }
    // The block just pulled, before it is mixed: the window's volume is applied to it in place and it
    // drives the level meter.
    virtual void OnAudioLevel(int16_t* /*block*/, int /*samples*/) {}
};
