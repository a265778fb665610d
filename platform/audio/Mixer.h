#pragma once
// The sound card's mixer as simple elements ("Master", "PCM", "Mic", "Line", the capture source): volumes
// with their ranges, switches and the recording selection. Over ALSA's simple mixer on the default card,
// or an in-memory mixer for the virtual device and tests.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sys/Export.h"

namespace plat::audio {

struct PLATFORM_API MixerVolume {
    long min = 0;
    long max = 0;
    long first = 0;  // the first channel's value
    long last = 0;   // the last channel's value (the first again on a mono control)
};

// The recording selection: one value per item; single-select when only one may be on.
struct PLATFORM_API RecordSelection {
    std::vector<std::string> items;
    std::vector<int> values;
    bool singleSelect = true;
};

class PLATFORM_API Mixer {
public:
    virtual ~Mixer() = default;
    // nullopt when the element has no such volume.
    virtual std::optional<MixerVolume> Volume(const std::string& element, bool capture) = 0;
    // Writes value to the first and the last channel; false without such a volume.
    virtual bool SetVolume(const std::string& element, bool capture, long value) = 0;
    // The playback switch (on = sounding); false without one.
    virtual bool SetPlaybackSwitch(const std::string& element, bool on) = 0;
    virtual std::optional<RecordSelection> Selection() = 0;
    virtual bool SetSelection(const std::vector<int>& values) = 0;
};

// The mixer of the default card; the virtual one when PARLEVO_AUDIO is "virtual"; null when none opens.
PLATFORM_API std::shared_ptr<Mixer> OpenMixer();

// In memory: elements with volumes and switches and a recording selection, as a test sets them up.
class PLATFORM_API VirtualMixer final : public Mixer {
public:
    struct Element {
        std::optional<MixerVolume> playback, capture;
        std::optional<bool> playbackSwitch;
    };
    // The mixer that OpenMixer gives out under PARLEVO_AUDIO=virtual.
    static std::shared_ptr<VirtualMixer> Shared();

    std::optional<MixerVolume> Volume(const std::string& element, bool capture) override;
    bool SetVolume(const std::string& element, bool capture, long value) override;
    bool SetPlaybackSwitch(const std::string& element, bool on) override;
    std::optional<RecordSelection> Selection() override;
    bool SetSelection(const std::vector<int>& values) override;

    void Put(const std::string& name, Element element);
    std::optional<Element> Get(const std::string& name);
    void PutSelection(std::optional<RecordSelection> selection);

private:
    std::mutex lock_;
    std::map<std::string, Element> elements_;
    std::optional<RecordSelection> selection_;
};

}  // namespace plat::audio
