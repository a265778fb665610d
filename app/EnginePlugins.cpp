/*
 * Gives the program makers for its sound and video parts instead of ready objects.
 * RegisterEnginePlugins stores them in the plugin table, and AddEngineMakers fills in those the
 * core needs. Players and audio sources work on the same device, that of the process's one
 * CSoundManager.
 */
#include "EnginePlugins.h"

#include "AudioJitterBuffer.h"
#include "AudioPlayer.h"
#include "AudioSource.h"
#include "SoundManager.h"
#include "SoundStreams.h"
#include "meeting/ClientConfig.h"
#include "meeting/MeetingCoreParts.h"
#include "protocol/MeetingClient.h"
#include "video/VideoSource.h"

namespace {

// The process's sound device as the program's sound output.
class EngineSoundOutput final : public ISoundOutput {
public:
    int Init(plat::ui::Hwnd, int) override {
        const int result = CSoundManager::GetSoundManager().Init();
        // A failed device keeps a code of its own, so that the caller can tell it from the other
        // failures, which all become -1.
        if (result == sound::kDeviceFailed) return kNoDevice;
        return result == sound::kOk ? 0 : -1;
    }
    int SetPrimaryFormat(int channels, int sampleRate, int bitsPerSample) override {
        return CSoundManager::GetSoundManager().SetPrimaryFormat(channels, sampleRate, bitsPerSample);
    }
    std::unique_ptr<AudioPlayoutPort> MakePlayer() override {
        return std::make_unique<CAudioPlayer>(CSoundManager::GetSoundManager().Device());
    }
};

void AddEngineMakers(MeetingCoreParts& parts, ClientConfig& config) {
    parts.makeJitterBuffer = [] { return std::make_unique<AudioJitterBuffer>(); };
    parts.makeAudioSource = [](CAVDest& sink, bool vad, bool noise) {
        // The device is asked for when the maker runs, so registering does not touch the sound
        // manager.
        auto source = std::make_unique<CAudioSource>(&sink, CSoundManager::GetSoundManager().Device());
        source->SetVad(vad);
        source->SetNoiseSuppression(noise);
        return source;
    };
    // config is held by reference and must outlive this maker; its limits are read afresh for each
    // source. The rate link holds the client as a bare pointer, and a sink that is not a
    // CMeetingClient gets no such link.
    parts.makeVideoSource = [&config](CAVDest& sink, const VideoSourceSettings& settings) {
        video::VideoSourceLinks links;
        // The sink is the meeting core, whose connection's send rate bounds the video's.
        if (auto* client = dynamic_cast<CMeetingClient*>(&sink))
            links.tcpSendKbps = [client] { return client->GetTcpSendKbps(); };
        links.maxFlux = config.max_flux;
        links.previewRate = config.preview_framerate;
        return std::make_unique<video::CVideoSource>(&sink, settings, std::move(links));
    };
}

}  // namespace

void RegisterEnginePlugins(AppPlugins& plugins) {
    plugins.soundOutput = [] { return std::make_unique<EngineSoundOutput>(); };
    plugins.mediaEngine = AddEngineMakers;
}
