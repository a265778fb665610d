#pragma once
// The user's language as a Windows language identifier (primary language in the low 10 bits,
// sub-language above), taken from the locale settings of the environment.
#include <cstdint>
#include <string_view>

#include "sys/Export.h"

namespace plat {

// The identifier of a locale name such as "zh_CN.UTF-8" or "ja_JP"; 0x409 (English, United States)
// for "C", "POSIX", empty and unknown names.
PLATFORM_API uint16_t LanguageIdOfLocale(std::string_view locale);

// LanguageIdOfLocale of the first non-empty of $LC_ALL, $LC_MESSAGES and $LANG.
PLATFORM_API uint16_t DefaultUserLanguageId();

}  // namespace plat
