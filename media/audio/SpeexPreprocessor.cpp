/*
 * Holds one speexdsp preprocessor state for its object: Create replaces and configures it, Process
 * runs a block through it, and Destroy frees it.
 */
#include "SpeexPreprocessor.h"

#include <speex/speex_preprocess.h>

void SpeexPreprocessor::Create(int rate) {
    Destroy();
    state_ = speex_preprocess_state_init(160, rate);
    if (!state_) return;
    int on = 1;
    float level = 8000.0f, decay = 0.1f, dereverbLevel = 0.2f;
    // The request takes an untyped pointer, so each value must have the type speexdsp reads: int
    // for switches, float for levels.
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_AGC, &on);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DEREVERB, &on);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DEREVERB_DECAY, &decay);
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DEREVERB_LEVEL, &dereverbLevel);
}

void SpeexPreprocessor::Process(short* block) {
    if (state_) speex_preprocess_run(state_, block);
}

void SpeexPreprocessor::Destroy() {
    if (state_) speex_preprocess_state_destroy(state_);
    state_ = nullptr;
}
