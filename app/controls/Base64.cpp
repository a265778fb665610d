/*
 * Converts bytes to Base64 text and back. Base64Encode refuses to start unless the buffer has the
 * room Base64EncodedRoom computes, so it needs no bounds checks while writing; Base64Decode checks
 * each byte instead and keeps counting past the end. The string helpers size their buffers by
 * these two ways: the room formula for encoding, a measuring pass for decoding.
 */
#include "controls/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLine = 76;

constexpr std::array<signed char, 256> MakeValues() {
    std::array<signed char, 256> v{};
    // -1 marks what lies outside the alphabet; the decoder skips it, which covers "=" and line
    // breaks too.
    for (auto& x : v) x = -1;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return v;
}
constexpr auto kValues = MakeValues();

}  // namespace

int Base64EncodedRoom(int len, int flags) {
    if (len < 0) return 0;
    // Each started group of 3 bytes takes 4 characters: 4 bytes give 8.
    int room = 4 * ((len + 2) / 3);
    // An upper bound: 57 bytes make 76 characters and reserve 80, though no break is written for
    // them.
    if (!(flags & kBase64NoCrlf)) room += 2 * (room / kLine) + 2;
    return room;
}

int Base64Encode(const unsigned char* data, int len, char* out, int* outLen, int flags) {
    if (!data || !out || !outLen || len < 0) return 0;
    if (*outLen < Base64EncodedRoom(len, flags)) return 0;
    const bool breaks = !(flags & kBase64NoCrlf);
    int written = 0, column = 0;
    auto put = [&](char c) {
        // The break waits until another character follows, so the text never ends in one.
        if (breaks && column == kLine) {
            out[written++] = '\r';
            out[written++] = '\n';
            column = 0;
        }
        out[written++] = c;
        ++column;
    };
    int i = 0;
    for (; i + 3 <= len; i += 3) {
        // Bytes 1, 2, 3 form 0x010203, which splits into 0, 16, 8, 3 and is written "AQID".
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[v >> 12 & 63]);
        put(kAlphabet[v >> 6 & 63]);
        put(kAlphabet[v & 63]);
    }
    // One byte left over gives two characters and two "=", two bytes give three characters and one
    // "=".
    const int tail = len - i;
    if (tail > 0) {
        const unsigned v = data[i] << 16 | (tail == 2 ? data[i + 1] << 8 : 0);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[v >> 12 & 63]);
        if (tail == 2) put(kAlphabet[v >> 6 & 63]);
        if (!(flags & kBase64NoPad)) {
            if (tail == 1) put('=');
            put('=');
        }
    }
    *outLen = written;
    return 1;
}

int Base64Decode(const char* text, int len, unsigned char* out, int* outLen) {
    if (!text || !outLen || len < 0) return 0;
    const int room = *outLen;
    int total = 0;
    bool fit = true;
    auto emit = [&](unsigned char b) {
        if (out && total < room)
            out[total] = b;
        else
            fit = false;
        // Counts bytes that were not stored as well, so a null out measures the text.
        ++total;
    };
    unsigned group = 0;
    int count = 0;
    for (int i = 0; i < len; ++i) {
        const int v = kValues[static_cast<unsigned char>(text[i])];
        if (v < 0) continue;
        group = group << 6 | static_cast<unsigned>(v);
        if (++count == 4) {
            emit(static_cast<unsigned char>(group >> 16));
            emit(static_cast<unsigned char>(group >> 8));
            emit(static_cast<unsigned char>(group));
            group = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        // Moves the bits to where a full group has them: "AQ" is 16, shifted by 12 it is 0x010000
        // and yields byte 1. A single leftover character holds only 6 bits and is dropped.
        group <<= 6 * (4 - count);
        emit(static_cast<unsigned char>(group >> 16));
        if (count == 3) emit(static_cast<unsigned char>(group >> 8));
    }
    *outLen = total;
    return out && fit ? 1 : 0;
}

std::string Base64Of(std::string_view bytes) {
    int room = Base64EncodedRoom(static_cast<int>(bytes.size()), kBase64NoCrlf);
    std::string text(static_cast<size_t>(room), '\0');
    // Sets room to the length written. An empty view leaves it at 0, even if its pointer is null
    // and the call returns 0.
    Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                 text.data(), &room, kBase64NoCrlf);
    text.resize(static_cast<size_t>(room));
    return text;
}

std::string BytesOfBase64(std::string_view text) {
    int length = 0;
    // Returns 0 because out is null; only the length matters here.
    Base64Decode(text.data(), static_cast<int>(text.size()), nullptr, &length);
    std::string bytes(static_cast<size_t>(length), '\0');
    Base64Decode(text.data(), static_cast<int>(text.size()), reinterpret_cast<unsigned char*>(bytes.data()),
                 &length);
    return bytes;
}
