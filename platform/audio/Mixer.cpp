/*
 * Reads and sets volumes, switches and the recording source, either on the default sound card or
 * on a mixer held in memory. OpenMixer picks between them, and callers then work through the
 * common interface. The ALSA version looks its element up afresh on each call through one handle
 * and takes no lock of its own, while the in-memory one keeps its state in a map under a mutex.
 */
#include "audio/Mixer.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <cstring>

namespace plat::audio {

namespace {

// ALSA's simple mixer on the default card, opened per use like the operations that use it.
class AlsaMixer final : public Mixer {
public:
    ~AlsaMixer() override {
        if (handle_) snd_mixer_close(handle_);
    }
    bool Open() {
        if (snd_mixer_open(&handle_, 0) < 0) return false;
        // Elements can be looked up only after the card is attached, the simple element class
        // registered and the controls loaded, in that order.
        if (snd_mixer_attach(handle_, "default") < 0 ||
            snd_mixer_selem_register(handle_, nullptr, nullptr) < 0 || snd_mixer_load(handle_) < 0) {
            snd_mixer_close(handle_);
            // Cleared so that the destructor does not close the handle a second time.
            handle_ = nullptr;
            return false;
        }
        return true;
    }

    std::optional<MixerVolume> Volume(const std::string& element, bool capture) override {
        snd_mixer_elem_t* e = Find(element);
        if (!e || !(capture ? snd_mixer_selem_has_capture_volume(e) : snd_mixer_selem_has_playback_volume(e)))
            return std::nullopt;
        MixerVolume v;
        long first = 0, last = 0;
        if (capture) {
            snd_mixer_selem_get_capture_volume_range(e, &v.min, &v.max);
            snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &first);
            // A mono control has no right channel to ask, so its last value repeats the first.
            last = first;
            if (!snd_mixer_selem_is_capture_mono(e))
                snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, &last);
        } else {
            snd_mixer_selem_get_playback_volume_range(e, &v.min, &v.max);
            snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &first);
            last = first;
            if (!snd_mixer_selem_is_playback_mono(e))
                snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, &last);
        }
        v.first = first;
        v.last = last;
        return v;
    }
    bool SetVolume(const std::string& element, bool capture, long value) override {
        snd_mixer_elem_t* e = Find(element);
        if (!e) return false;
        if (capture) {
            if (!snd_mixer_selem_has_capture_volume(e)) return false;
            snd_mixer_selem_set_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, value);
            if (!snd_mixer_selem_is_capture_mono(e))
                snd_mixer_selem_set_capture_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, value);
        } else {
            if (!snd_mixer_selem_has_playback_volume(e)) return false;
            snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, value);
            if (!snd_mixer_selem_is_playback_mono(e))
                snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, value);
        }
        return true;
    }
    bool SetPlaybackSwitch(const std::string& element, bool on) override {
        snd_mixer_elem_t* e = Find(element);
        if (!e || !snd_mixer_selem_has_playback_switch(e)) return false;
        // Sets all channels together, unlike the volume, which is written channel by channel.
        return snd_mixer_selem_set_playback_switch_all(e, on ? 1 : 0) == 0;
    }
    // The enumerated capture source (single-select), else the capture switches of the elements that have
    // one (multiple-select).
    std::optional<RecordSelection> Selection() override {
        RecordSelection s;
        // A card with a source list is treated as single-select, the default of RecordSelection;
        // capture switches are looked at only without one.
        if (snd_mixer_elem_t* e = SourceEnum()) {
            const int count = snd_mixer_selem_get_enum_items(e);
            unsigned current = 0;
            snd_mixer_selem_get_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT, &current);
            for (int i = 0; i < count; ++i) {
                // Zeroed and passed with one byte held back, so the name is always terminated.
                char name[64] = {};
                snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(i), sizeof name - 1, name);
                s.items.emplace_back(name);
                s.values.push_back(static_cast<unsigned>(i) == current ? 1 : 0);
            }
            return s;
        }
        s.singleSelect = false;
        // The item order is the order of this walk. SetSelection repeats the same walk with the
        // same filter, which is what makes value i belong to item i.
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e; e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_has_capture_switch(e)) continue;
            int on = 0;
            snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on);
            s.items.emplace_back(snd_mixer_selem_get_name(e));
            s.values.push_back(on);
        }
        if (s.items.empty()) return std::nullopt;
        return s;
    }
    // With a source list the first nonzero value wins: {0, 1, 1} picks item 1, and all zeros
    // return false and change nothing. With switches each value sets one of them, and a vector
    // shorter than the list leaves the remaining switches alone.
    bool SetSelection(const std::vector<int>& values) override {
        if (snd_mixer_elem_t* e = SourceEnum()) {
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i])
                    return snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_FRONT_LEFT,
                                                         static_cast<unsigned>(i)) == 0;
            return false;
        }
        size_t i = 0;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e && i < values.size();
             e = snd_mixer_elem_next(e)) {
            if (!snd_mixer_selem_has_capture_switch(e)) continue;
            // The index advances only here, so elements without a capture switch use up no value.
            snd_mixer_selem_set_capture_switch_all(e, values[i++] ? 1 : 0);
        }
        return true;
    }

private:
    // Finds the element with this name and index 0, or null. The id is allocated on this
    // function's stack, so it needs no free and must not be kept after the return.
    snd_mixer_elem_t* Find(const std::string& name) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, name.c_str());
        return snd_mixer_find_selem(handle_, id);
    }
    snd_mixer_elem_t* SourceEnum() {
        // The name alone is not enough: an element that is not a capture enumeration is passed
        // over and the next name tried.
        for (const char* name : {"Capture Source", "Input Source"})
            if (snd_mixer_elem_t* e = Find(name); e && snd_mixer_selem_is_enum_capture(e)) return e;
        return nullptr;
    }

    snd_mixer_t* handle_ = nullptr;
};

}  // namespace

// The variable is read on each call. Callers share one virtual mixer, but each gets an ALSA mixer
// with its own handle, closed when the last pointer to it goes.
std::shared_ptr<Mixer> OpenMixer() {
    const char* choice = std::getenv("PARLEVO_AUDIO");
    if (choice && std::strcmp(choice, "virtual") == 0) return VirtualMixer::Shared();
    auto alsa = std::make_shared<AlsaMixer>();
    if (!alsa->Open()) return nullptr;
    return alsa;
}

std::shared_ptr<VirtualMixer> VirtualMixer::Shared() {
    // Made on the first call and kept for the life of the process, so changes made through one
    // pointer are seen through the others.
    static auto mixer = std::make_shared<VirtualMixer>();
    return mixer;
}

std::optional<MixerVolume> VirtualMixer::Volume(const std::string& element, bool capture) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = elements_.find(element);
    if (it == elements_.end()) return std::nullopt;
    // An element may exist without this direction's volume; the result is then nullopt, as for an
    // unknown name.
    return capture ? it->second.capture : it->second.playback;
}

bool VirtualMixer::SetVolume(const std::string& element, bool capture, long value) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = elements_.find(element);
    if (it == elements_.end()) return false;
    // A reference, so the write below lands in the stored element. Both channels take the value as
    // given, without a check against min and max.
    std::optional<MixerVolume>& v = capture ? it->second.capture : it->second.playback;
    if (!v) return false;
    v->first = v->last = value;
    return true;
}

bool VirtualMixer::SetPlaybackSwitch(const std::string& element, bool on) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = elements_.find(element);
    // Tests whether the element has a switch, not whether it is on, so one that is off can be
    // turned on again.
    if (it == elements_.end() || !it->second.playbackSwitch) return false;
    it->second.playbackSwitch = on;
    return true;
}

std::optional<RecordSelection> VirtualMixer::Selection() {
    std::lock_guard<std::mutex> hold(lock_);
    return selection_;
}

bool VirtualMixer::SetSelection(const std::vector<int>& values) {
    std::lock_guard<std::mutex> hold(lock_);
    // Needs exactly one value per item, otherwise nothing changes. The values are stored as they
    // come, even several nonzero ones in a single-select list.
    if (!selection_ || values.size() != selection_->values.size()) return false;
    selection_->values = values;
    return true;
}

// Replaces the whole element of that name, including volumes or a switch the new one lacks.
void VirtualMixer::Put(const std::string& name, Element element) {
    std::lock_guard<std::mutex> hold(lock_);
    elements_[name] = std::move(element);
}

// Hands out a copy; changing it does not alter the mixer until it is given back through Put.
std::optional<VirtualMixer::Element> VirtualMixer::Get(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = elements_.find(name);
    if (it == elements_.end()) return std::nullopt;
    return it->second;
}

// Passing nullopt removes the selection: Selection then returns nullopt and SetSelection false.
void VirtualMixer::PutSelection(std::optional<RecordSelection> selection) {
    std::lock_guard<std::mutex> hold(lock_);
    selection_ = std::move(selection);
}

}  // namespace plat::audio
