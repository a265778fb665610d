#pragma once
// Window handles are returned by value to C++ callers only; the libraries are never called from C.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// libvidarro: the media-file player. The program opens it when a media file is first played and hands
// it the listener that takes the file's sound and pictures into the meeting.
#include <cstdint>

#include "msg/MessageRegistry.h"

#define VIDARRO_API extern "C" __attribute__((visibility("default")))

// The player relies on no result. OnAudio: 320 bytes (16-bit mono at 11,025 Hz); OnVideo: one picture of
// width x height x bits / 8 bytes; both valid during the call only, on the source's delivery threads.
class IFileSourceListener {
public:
    virtual void OnStart(const char* path, int width, int height, int bits) = 0;
    virtual void OnPause() = 0;
    virtual void OnStop() = 0;
    virtual void OnAudio(const uint8_t* block) = 0;
    virtual void OnVideo(const uint8_t* picture) = 0;
    virtual void ShowQualityDialog() = 0;

protected:
    ~IFileSourceListener() = default;
};

// Opens a new player window on a thread of its own; its window, or null when it does not exist yet.
VIDARRO_API plat::ui::Hwnd CreateMFS(IFileSourceListener* listener);
// The name the program looks the entry point up by.
inline constexpr const char* kCreateMFSName = "CreateMFS";
