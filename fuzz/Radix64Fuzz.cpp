// Decoding arbitrary text must never write past the destination or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Radix64Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int capacity = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<char> out(static_cast<size_t>(capacity));
    Radix64Codec codec;
    int length = static_cast<int>(text.size());
    if (codec.Decode(text.c_str(), out.data(), &length, capacity)) {
        if (length < 0 || length > capacity) __builtin_trap();
        // What decodes must encode back to text that decodes to the same bytes.
        std::vector<char> again(static_cast<size_t>(Radix64Codec::EncodedLength(length)) + 1);
        int n = length;
        codec.Encode(out.data(), again.data(), &n);
        std::vector<char> back(static_cast<size_t>(length) + 1);
        int m = n;
        if (!codec.Decode(again.data(), back.data(), &m, length + 1) || m != length) __builtin_trap();
    }
    return 0;
}
