#include "audio/PortAudioDevice.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <cstring>
#include <memory>

#include "audio/CursorRing.h"
#include "audio/RateAdapter.h"

namespace plat::audio {

namespace {

// ALSA reports every configuration it cannot open on stderr while PortAudio probes; none of it matters.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

constexpr unsigned long kFramesPerCallback = 160;

// The device PortAudio should use for a direction: ALSA's "default" PCM (the plug layer) when listed,
// else the host's default device, else the first device that can do it.
PaDeviceIndex Pick(bool input) {
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        const PaHostApiInfo* host = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
        if (!info || !host || host->type != paALSA) continue;
        if ((input ? info->maxInputChannels : info->maxOutputChannels) > 0 &&
            std::strcmp(info->name, "default") == 0)
            return i;
    }
    const PaDeviceIndex fallback = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (fallback != paNoDevice) return fallback;
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info && (input ? info->maxInputChannels : info->maxOutputChannels) > 0) return i;
    }
    return paNoDevice;
}

// One PortAudio stream over a cursor ring: the callback plays from it or captures into it.
class PaBuffer final : public RingDeviceBuffer {
public:
    // One callback's worth ahead of the cursor is committed.
    PaBuffer(const PcmFormat& format, uint32_t bytes, bool input)
        : RingDeviceBuffer(format, bytes, static_cast<uint32_t>(kFramesPerCallback * format.BlockAlign())),
          input_(input) {}
    ~PaBuffer() override {
        if (stream_) {
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
        }
    }

    // Opens the stream at the buffer's rate; where the device refuses it, at the device's own rate with
    // the resampler between the device and the buffer.
    bool Open() {
        const PaDeviceIndex device = Pick(input_);
        if (device == paNoDevice) return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        PaStreamParameters p{};
        p.device = device;
        p.channelCount = format_.channels;
        p.sampleFormat = paInt16;
        p.suggestedLatency = input_ ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
        PaStreamParameters* in = input_ ? &p : nullptr;
        PaStreamParameters* out = input_ ? nullptr : &p;
        double rate = format_.samplesPerSecond;
        if (Pa_IsFormatSupported(in, out, rate) != paFormatIsSupported) {
            rate = info->defaultSampleRate;
            if (rate <= 0 || Pa_IsFormatSupported(in, out, rate) != paFormatIsSupported) return false;
            adapter_ = std::make_unique<RateAdapter>(format_.channels, format_.samplesPerSecond,
                                                     static_cast<int>(rate), input_);
            if (!adapter_->Ok()) return false;
        }
        // A callback covers the same time at either rate.
        const auto frames = static_cast<unsigned long>(kFramesPerCallback * rate / format_.samplesPerSecond);
        if (Pa_OpenStream(&stream_, in, out, rate, frames, paNoFlag, &Callback, this) != paNoError)
            stream_ = nullptr;
        return stream_ != nullptr;
    }

    void Stop() override {
        if (stream_ && Pa_IsStreamActive(stream_) == 1) Pa_StopStream(stream_);
    }

private:
    bool Begin() override {
        if (!stream_) return false;
        if (Pa_IsStreamActive(stream_) == 1) return true;
        return Pa_StartStream(stream_) == paNoError;
    }
    static int Callback(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self) {
        auto* b = static_cast<PaBuffer*>(self);
        const uint32_t bytes = static_cast<uint32_t>(frames * b->format_.BlockAlign());
        if (b->adapter_ && b->input_)
            b->adapter_->Capture(b->ring_, static_cast<const int16_t*>(in), static_cast<uint32_t>(frames));
        else if (b->adapter_)
            b->adapter_->Play(b->ring_, static_cast<int16_t*>(out), static_cast<uint32_t>(frames));
        else if (b->input_)
            b->ring_.Capture(static_cast<const uint8_t*>(in), bytes);
        else
            b->ring_.Play(static_cast<uint8_t*>(out), bytes);
        return paContinue;
    }

    bool input_;
    std::unique_ptr<RateAdapter> adapter_;
    PaStream* stream_ = nullptr;
};

}  // namespace

std::shared_ptr<PortAudioDevice> PortAudioDevice::Open() {
    snd_lib_error_set_handler(&QuietAlsa);
    if (Pa_Initialize() != paNoError) return nullptr;
    if (Pa_GetDeviceCount() <= 0) {
        Pa_Terminate();
        return nullptr;
    }
    return std::shared_ptr<PortAudioDevice>(new PortAudioDevice());
}

PortAudioDevice::~PortAudioDevice() {
    Pa_Terminate();
}

std::unique_ptr<OutputBuffer> PortAudioDevice::CreateOutput(const PcmFormat& format, uint32_t bytes) {
    auto b = std::make_unique<PaBuffer>(format, bytes, false);
    if (!b->Open()) return nullptr;
    return b;
}

std::unique_ptr<CaptureBuffer> PortAudioDevice::CreateCapture(const PcmFormat& format, uint32_t bytes) {
    auto b = std::make_unique<PaBuffer>(format, bytes, true);
    if (!b->Open()) return nullptr;
    return b;
}

std::vector<std::string> PortAudioDevice::CaptureDeviceNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i)
        if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i); info && info->maxInputChannels > 0)
            names.emplace_back(info->name);
    return names;
}

}  // namespace plat::audio
