#pragma once
// CFileSource: the program's listener of the media player. While a file plays its pictures replace the
// camera's, coded by the meeting core's FileSourceEncoder, and its sound is mixed into the microphone's.
#include <atomic>
#include <functional>

#include "FileSourceEncoder.h"
#include "Vidarro.h"

namespace broadcast {

class CFileSource final : public IFileSourceListener {
public:
    struct Links {
        FileSourceEncoder* encoder = nullptr;
        std::function<void(bool active)> fileVideoActive;  // the camera's frames give way to the file's
        std::function<void(bool on)> audioMixing;
        std::function<void(const uint8_t* pcm, unsigned length)> mixIn;
        // Shows the media quality dialog; run on the UI thread.
        std::function<void()> qualityDialog;
        std::function<void(uint32_t ms)> pause;  // a sleep by default
    };
    static constexpr unsigned kAudioBlock = 320;

    explicit CFileSource(Links links);
    ~CFileSource() = default;

    void OnStart(const char* path, int width, int height, int bits) override;
    void OnPause() override {}
    void OnStop() override;
    void OnAudio(const uint8_t* block) override;
    void OnVideo(const uint8_t* picture) override;
    void ShowQualityDialog() override;

    bool IsActive() const { return active_.load(); }

private:
    Links links_;
    std::atomic<bool> active_{false};
};

}  // namespace broadcast
