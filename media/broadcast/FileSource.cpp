/*
 * Passes a media player's events on to the encoder, the camera switch and the audio mixer. OnStart
 * sets these up, OnVideo and OnAudio feed them, and OnStop undoes the setup.
 */
#include "FileSource.h"

#include <chrono>
#include <thread>

#include "msg/MessageRegistry.h"

namespace broadcast {

CFileSource::CFileSource(Links links) : links_(std::move(links)) {
    if (!links_.pause)
        links_.pause = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void CFileSource::OnStart(const char*, int width, int height, int bits) {
    active_ = true;
    // A width of 0 means there is no picture: the camera and the encoder are left alone and only
    // the sound is mixed.
    if (width != 0) {
        if (links_.fileVideoActive) links_.fileVideoActive(true);
        links_.pause(1);
        if (links_.encoder) {
            links_.encoder->SetFormat(width, height, bits);
            links_.encoder->SetPaused(false);
        }
    }
    if (links_.audioMixing) links_.audioMixing(true);
}

void CFileSource::OnStop() {
    active_ = false;
    if (links_.encoder) {
        links_.encoder->SetPaused(true);
        // Pausing and then waiting lets the encoder finish before the camera's frames are allowed
        // back.
        links_.encoder->WaitIdle();
    }
    links_.pause(1);
    if (links_.fileVideoActive) links_.fileVideoActive(false);
    if (links_.audioMixing) links_.audioMixing(false);
}

void CFileSource::OnAudio(const uint8_t* block) {
    if (block && links_.mixIn) links_.mixIn(block, kAudioBlock);
}

void CFileSource::OnVideo(const uint8_t* picture) {
    if (picture && links_.encoder) links_.encoder->OnFrame(picture);
}

void CFileSource::ShowQualityDialog() {
    // The player's thread asks; the dialog is a window of the UI thread.
    if (links_.qualityDialog) plat::ui::RunOnUiThread(links_.qualityDialog, false);
}

}  // namespace broadcast
