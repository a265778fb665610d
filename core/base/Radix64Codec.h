#pragma once
// The radix-64 text codec of the configuration file: a little-endian u32 length followed by the data,
// three bytes to four symbols of the codec's own alphabet. Older configuration files keep saved
// passwords in this form.
#include <cstddef>

class Radix64Codec {
public:
    // Symbols Encode writes for length data bytes (without the terminating NUL).
    static constexpr int EncodedLength(int length) { return 4 * ((length + 4 + 2) / 3); }
    // The most data bytes whose symbol count still fits in an int.
    static constexpr int kMaxEncodable = 0x7FFFFFFF / 4 * 3 - 4;

    // Encodes *length bytes of data into out (EncodedLength(*length) + 1 bytes, NUL-terminated);
    // *length becomes the number of symbols. False when *length is negative or above kMaxEncodable, or
    // data is null.
    bool Encode(const void* data, char* out, int* length) const;
    // Decodes *length symbols into out, which holds outCapacity bytes; *length becomes the data length.
    // False (nothing written) when *length is not a multiple of 4 above 5, out is null, a symbol is not
    // of the alphabet, or the data would not fit in outCapacity.
    bool Decode(const char* text, void* out, int* length, int outCapacity) const;

private:
    static const char kAlphabet[65];
    static int Value(char symbol);
};
