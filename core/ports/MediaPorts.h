#pragma once
// What the meeting core calls on the objects of the audio and video engine that it owns: only the
// operations the core itself uses. The engine's classes implement these; tests use fakes.
#include <cstdint>
#include <utility>
#include <vector>

#include "msg/MessageRegistry.h"

class AudioPlayoutPort;

// An observer the audio player asks for sound on its playout thread, under its observer lock, each time
// it wants a block: the observer writes one 320-byte block to the player.
class SnippetObserver {
public:
    virtual ~SnippetObserver() = default;
    virtual void GetSnippet(AudioPlayoutPort& player) = 0;
};

// The audio playout: opened on the sound output when it is created.
class AudioPlayoutPort {
public:
    virtual ~AudioPlayoutPort() = default;
    // Whether the sound output could be opened.
    virtual bool IsOk() const = 0;
    // Under the observer lock: adds the observer at the head of the list / removes every occurrence.
    virtual void AddObserverFirst(SnippetObserver* /*observer*/) {}
    virtual void RemoveObserver(SnippetObserver* /*observer*/) {}
    // Queues PCM for playout (takes the ring's lock).
    virtual void Write(const uint8_t* /*data*/, uint32_t /*length*/) {}
};

// The record player's sound during replay: one 320-byte block, after playing the records up to the next
// audio record; false when there is none.
class ReplayAudioSource {
public:
    virtual ~ReplayAudioSource() = default;
    virtual bool ReadAudioBlock(uint8_t* block) = 0;
};

// A jitter buffer of received audio.
class JitterBufferPort {
public:
    virtual ~JitterBufferPort() = default;
    // Drops what is buffered and starts again.
    virtual void Reset() = 0;
    // One audio packet behind its 10-byte media prefix (copied).
    virtual void Push(const uint8_t* /*data*/, uint32_t /*length*/) {}
    // One block of 160 samples; silence when nothing is due.
    virtual void Pull(int16_t* block) {
        for (int i = 0; i < 160; ++i) block[i] = 0;
    }
};

// Audio capture and coding; its packets go to the sink it was created with.
class AudioCapturePort {
public:
    virtual ~AudioCapturePort() = default;
    // False when the capture could not be created.
    virtual bool IsCreated() const = 0;
    virtual void Start() = 0;
    // Ends the capture and waits for its threads: never called on the capture threads themselves.
    virtual void Stop() = 0;
};

// What a video source is opened with.
struct VideoSourceSettings {
    int device = 0;
    int width = 320;
    int height = 240;
    int quality = 10;
    int frameRate = 8;
    int keyRate = 3;
    uint32_t format = 0;  // four-character code of the capture format
};

// Camera capture and coding; its frames go to the sink it was created with.
class VideoCapturePort {
public:
    virtual ~VideoCapturePort() = default;
    virtual bool IsOpen() const = 0;
    // Capture and preview run; sending is paused or resumed apart from that.
    virtual void StartCapture() = 0;
    virtual void Stop() = 0;
    virtual void PauseSending(bool pause) = 0;
    virtual void SetPreviewWindow(plat::ui::Hwnd window) = 0;
    // The date and time drawn into the pictures.
    virtual void SetTimeOverlay(bool on) = 0;
    // Frames captured in the next `seconds` are not sent.
    virtual void SkipFrames(int /*seconds*/) {}
    // The capture filter's property pages, modal; false when it offers none.
    virtual bool ShowProperties() { return false; }
    // Remote tuning: quality and frame rate of the coded video, a reopen at another size (0 when done),
    // and the sizes (width, height) the camera offers.
    virtual void SetQuality(int /*quality*/) {}
    virtual void SetFrameRate(int /*rate*/) {}
    virtual int Reopen(int /*width*/, int /*height*/, uint32_t /*fourcc*/) { return -1; }
    virtual std::vector<std::pair<int, int>> OfferedSizes() const { return {}; }
};

// The coder of media-file video.
class FileVideoEncoderPort {
public:
    virtual ~FileVideoEncoderPort() = default;
    virtual void SetQuality(int quality) = 0;
    virtual void SetFrameRate(int frameRate) = 0;
};

// The view of a received screen broadcast.
class ScreenBroadcastViewPort {
public:
    virtual ~ScreenBroadcastViewPort() = default;
    // One received broadcast chunk with its frame header (valid during the call; parser thread).
    virtual void OnFragment(const uint8_t* /*data*/, uint32_t /*length*/) {}
    // The broadcast ended: the view is hidden (UI thread).
    virtual void Hide() {}
    // A meeting was entered: the picture in progress and the counters of the reassembly start over.
    virtual void Reset() {}
};

// Screen capture for the screen broadcast; its chunks go to the sink it was created with.
class ScreenCapturePort {
public:
    virtual ~ScreenCapturePort() = default;
    // Continuous capture, or one picture; notify (if any) hears when the capture ends.
    virtual void StartContinuous(plat::ui::Hwnd /*notify*/) {}
    virtual void SendOnePicture(plat::ui::Hwnd /*notify*/) {}
    // Ends the capture after the picture in progress.
    virtual void Stop() {}
};
