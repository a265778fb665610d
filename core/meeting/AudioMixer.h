#pragma once
// AudioMixer: adds blocks of signed 16-bit samples with every sum held to -32,768 .. 32,767, the way the
// meeting core mixes the participants' sound for the loudspeaker and the recording.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class AudioMixer {
public:
    static constexpr size_t kBlockSamples = 160;
    static constexpr size_t kBlockBytes = kBlockSamples * 2;

    static int16_t Clamp(int32_t sum) {
        return static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
    }
    // into[i] = Clamp(into[i] + from[i]) for count samples.
    static void Add(int16_t* into, const int16_t* from, size_t count) {
        size_t done = 0;
#if defined(__SSE2__)
        // A saturating 16-bit add holds every sum to -32,768 .. 32,767, exactly as Clamp does.
        done = count & ~size_t{7};
        for (size_t i = 0; i < done; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(into + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(into + i), _mm_adds_epi16(a, b));
        }
#endif
        for (size_t i = done; i < count; ++i) into[i] = Clamp(int32_t{into[i]} + int32_t{from[i]});
    }
};
