/*
 * Converts passwords to and from their obscured form and runs the challenge-response check. Both
 * rest on RfbDes, which mirrors the key bits and works in place: storage uses the build's key,
 * authentication a key made from the password. A login takes a challenge from MakeChallenge, and
 * CheckResponse then repeats the viewer's encryption and compares. Key copies, the cipher context
 * and the expected answer are wiped after use.
 */
#include "scrPasswd.h"

#include <nettle/des.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "ServerLog.h"

#ifndef PARLEVO_SCR_OBSCURE_KEY
#error "PARLEVO_SCR_OBSCURE_KEY (16 hex digits) must be set by the build"
#endif

namespace {

// Expects a character that ValidKeyText accepts; anything outside 0-9 and a-f is treated as an
// upper-case digit. Both 'b' and 'B' give 11.
constexpr uint8_t HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
}

constexpr std::array<uint8_t, 8> ParseKey(const char* hex) {
    std::array<uint8_t, 8> key{};
    for (int i = 0; i < 8; ++i)
        key[i] = static_cast<uint8_t>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
    return key;
}

constexpr bool ValidKeyText(const char* hex) {
    for (int i = 0; i < 16; ++i) {
        char c = hex[i];
        // A text that is too short fails here at its terminating zero, before anything behind it
        // is read.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    // Rejects a text longer than 16 digits.
    return hex[16] == '\0';
}
static_assert(ValidKeyText(PARLEVO_SCR_OBSCURE_KEY), "the obscuring key must be 16 hex digits");

constexpr std::array<uint8_t, 8> kObscuringKey = ParseKey(PARLEVO_SCR_OBSCURE_KEY);

// Swaps nibbles, then bit pairs, then single bits: 0x61 becomes 0x16, 0x49 and finally 0x86.
uint8_t ReverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// DES in ECB over `length` bytes with an RFB key: the bits of each key byte are read least significant
// first, so they are mirrored before the standard key schedule sees them. Weak keys (the empty password
// gives the all-zero key) are allowed: the schedule is computed for them as for any other key.
void RfbDes(const uint8_t key[8], uint8_t* data, size_t length, bool encrypt) {
    uint8_t mirrored[8];
    for (int i = 0; i < 8; ++i) mirrored[i] = ReverseBits(key[i]);
    struct des_ctx ctx;
    (void)des_set_key(&ctx, mirrored);
    if (encrypt)
        des_encrypt(&ctx, length, data, data);
    else
        des_decrypt(&ctx, length, data, data);
    // An ordinary memset of a variable that is not used again may be optimized away;
    // explicit_bzero is not.
    explicit_bzero(&ctx, sizeof ctx);
    explicit_bzero(mirrored, sizeof mirrored);
}

void KeyFromPassword(const char* password, uint8_t key[8]) {
    // Clearing first pads short passwords with zeros. A null password is treated like an empty
    // one, and characters after the eighth take no part.
    std::memset(key, 0, 8);
    if (!password) return;
    for (int i = 0; i < 8 && password[i] != '\0'; ++i) key[i] = static_cast<uint8_t>(password[i]);
}

}  // namespace

ClearPassword::~ClearPassword() {
    explicit_bzero(text_.data(), text_.size());
}

scrPasswd::Obscured scrPasswd::FromClear(const char* clear) {
    Obscured out;
    KeyFromPassword(clear, out.data());
    // The 8 bytes are exactly one DES block, so the obscured form needs no padding.
    RfbDes(kObscuringKey.data(), out.data(), out.size(), true);
    return out;
}

void scrPasswd::ToText(const Obscured& obscured, ClearPassword& out) {
    // Decrypting inside the caller's object leaves no second copy of the clear text here to be
    // wiped.
    char* text = out.data();
    std::memcpy(text, obscured.data(), kObscuredSize);
    RfbDes(kObscuringKey.data(), reinterpret_cast<uint8_t*>(text), kObscuredSize, false);
    // Needed for passwords that fill all 8 bytes; shorter ones already end at their zero padding.
    text[kObscuredSize] = '\0';
}

bool scrPasswd::MakeChallenge(uint8_t challenge[kChallengeSize]) {
    size_t got = 0;
    while (got < kChallengeSize) {
        ssize_t n = getrandom(challenge + got, kChallengeSize - got, 0);
        if (n < 0) {
            // A signal may interrupt the call, and a call may also deliver fewer bytes than asked.
            // The loop continues behind what has already arrived.
            if (errno == EINTR) continue;
            SCR_LOG(0, "scrPasswd", "no random source for the challenge, error=%d", errno);
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

void scrPasswd::EncryptChallenge(uint8_t buffer[kChallengeSize], const char* password) {
    uint8_t key[8];
    KeyFromPassword(password, key);
    RfbDes(key, buffer, kChallengeSize, true);
    explicit_bzero(key, sizeof key);
}

bool scrPasswd::CheckResponse(const uint8_t challenge[kChallengeSize], const uint8_t response[kChallengeSize],
                              const char* password) {
    uint8_t expected[kChallengeSize];
    // The encryption works in place, so it gets a copy and the caller's challenge stays intact.
    std::memcpy(expected, challenge, kChallengeSize);
    EncryptChallenge(expected, password);
    uint8_t diff = 0;
    // Collects the differences of all 16 bytes without stopping at the first, so the time taken
    // does not show where a mismatch lies.
    for (int i = 0; i < kChallengeSize; ++i) diff |= static_cast<uint8_t>(expected[i] ^ response[i]);
    explicit_bzero(expected, sizeof expected);
    return diff == 0;
}
