#include "SoundOutput.h"

#include "audio/VirtualOutput.h"

namespace {

class VirtualSoundOutput final : public ISoundOutput {
public:
    int Init(plat::ui::Hwnd, int) override { return 0; }
    int SetPrimaryFormat(int channels, int sampleRate, int bitsPerSample) override {
        return device_->Open({channels, sampleRate, bitsPerSample}) ? 0 : -1;
    }
    std::unique_ptr<AudioPlayoutPort> MakePlayer() override { return std::make_unique<Player>(device_); }

private:
    class Player final : public AudioPlayoutPort {
    public:
        explicit Player(std::shared_ptr<plat::audio::VirtualOutput> device) : device_(std::move(device)) {}
        bool IsOk() const override { return device_->IsOpen(); }
        void Write(const uint8_t* data, uint32_t length) override { device_->Write(data, length); }

    private:
        std::shared_ptr<plat::audio::VirtualOutput> device_;
    };
    std::shared_ptr<plat::audio::VirtualOutput> device_ = std::make_shared<plat::audio::VirtualOutput>();
};

}  // namespace

std::unique_ptr<ISoundOutput> MakeVirtualSoundOutput() { return std::make_unique<VirtualSoundOutput>(); }

std::unique_ptr<ISoundOutput> OpenSoundOutputFor(const AppPlugins& plugins) {
    if (plugins.soundOutput) {
        if (auto output = plugins.soundOutput()) return output;
    }
    if (plat::audio::VirtualDevicesChosen()) return MakeVirtualSoundOutput();
    return nullptr;
}
