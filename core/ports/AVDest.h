#pragma once
// CAVDest: the sink of captured media. The audio source, the video sources and the screen source hand it
// their coded output; the meeting core implements it and decides what goes out.
class CAVDest {
public:
    virtual ~CAVDest() = default;
    // One coded audio packet (44 bytes).
    virtual int OnAudioData(const char* data, unsigned length) = 0;
    // One coded video frame with its frame header.
    virtual int OnVideoData(const char* data, unsigned length) = 0;
    // One screen-broadcast chunk with its frame header.
    virtual int OnScreenData(const char* data, unsigned length) = 0;
};
