#pragma once
// RFB password handling: the obscured 8-byte form in which the server keeps its passwords, and the DES
// challenge-response of RFB security type 2.
#include <array>
#include <cstdint>

// A clear-text password (at most 8 characters and a terminating zero) that wipes itself when destroyed.
class ClearPassword {
public:
    ClearPassword() { text_.fill(0); }
    ~ClearPassword();
    ClearPassword(const ClearPassword&) = delete;
    ClearPassword& operator=(const ClearPassword&) = delete;
    const char* c_str() const { return text_.data(); }
    char* data() { return text_.data(); }

private:
    std::array<char, 9> text_;
};

class scrPasswd {
public:
    static constexpr int kObscuredSize = 8;
    static constexpr int kChallengeSize = 16;
    using Obscured = std::array<uint8_t, kObscuredSize>;

    // The first 8 characters of `clear` (zero-padded) encrypted under the build's obscuring key.
    static Obscured FromClear(const char* clear);
    // Decrypts an obscured password back into its text.
    static void ToText(const Obscured& obscured, ClearPassword& out);
    // Fills the challenge from the system's random source; false (and a log line) if it fails.
    static bool MakeChallenge(uint8_t challenge[kChallengeSize]);
    // Encrypts the 16 bytes in place as two DES blocks under the key formed from the password.
    static void EncryptChallenge(uint8_t buffer[kChallengeSize], const char* password);
    // True when `response` is the challenge encrypted with `password` (compared in constant time).
    static bool CheckResponse(const uint8_t challenge[kChallengeSize], const uint8_t response[kChallengeSize],
                              const char* password);
};
