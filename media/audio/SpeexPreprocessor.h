#pragma once
// The noise suppressor of captured sound: speexdsp's preprocessor on 160-sample blocks, with denoising,
// gain control towards level 8000 and (inert in this speexdsp) dereverberation.
struct SpeexPreprocessState_;

class SpeexPreprocessor {
public:
    ~SpeexPreprocessor() { Destroy(); }
    // Destroys a previous state first.
    void Create(int rate);
    // In place, 160 samples; nothing without a state.
    void Process(short* block);
    void Destroy();

private:
    SpeexPreprocessState_* state_ = nullptr;
};
