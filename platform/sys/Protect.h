#pragma once
// Secrets kept in the user's files (saved passwords) in a form that only the same user on the same
// machine can turn back: libsodium secretbox under a random key in a 0600 file of the data folder.
#include <optional>
#include <string>
#include <string_view>

#include "sys/Export.h"

namespace plat {

// The protected text form of secret: a fixed prefix, then base64 of nonce and box. It holds no ';',
// ':', carriage return or line feed. nullopt when the key cannot be read or created.
PLATFORM_API std::optional<std::string> ProtectForUser(std::string_view secret);

// The secret back from a text made by ProtectForUser. nullopt when text is not in that form, was made
// with another key, or was altered.
PLATFORM_API std::optional<std::string> UnprotectForUser(std::string_view text);

// True when text has the form ProtectForUser writes (whether or not it can be opened here).
PLATFORM_API bool IsProtectedText(std::string_view text);

}  // namespace plat
