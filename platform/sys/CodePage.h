#pragma once
// Text conversion between the code pages that records carry (932, 936, 949, 950, ...) and Unicode.
// Inside the program text is UTF-8; code-page bytes stay as they are on the wire and in files.
// Every conversion is strict: a character that the target cannot hold, or an incomplete or invalid
// sequence in the source, makes it fail (nullopt) rather than silently change the text.
#include <optional>
#include <string>
#include <string_view>

#include "sys/Export.h"

namespace plat {

inline constexpr int kCodePageUtf8 = 65001;

// The iconv name of a code page ("CP936"; "UTF-8" for 65001). Empty for 0 or negative values.
PLATFORM_API std::string CodePageName(int codePage);
// True when iconv can convert this code page in both directions.
PLATFORM_API bool IsCodePageSupported(int codePage);

PLATFORM_API std::optional<std::string> CodePageToUtf8(int codePage, std::string_view bytes);
PLATFORM_API std::optional<std::string> Utf8ToCodePage(int codePage, std::string_view utf8);
PLATFORM_API std::optional<std::u16string> CodePageToUtf16(int codePage, std::string_view bytes);
PLATFORM_API std::optional<std::string> Utf16ToCodePage(int codePage, std::u16string_view text);
PLATFORM_API std::optional<std::wstring> CodePageToWide(int codePage, std::string_view bytes);
PLATFORM_API std::optional<std::string> WideToCodePage(int codePage, std::wstring_view text);
PLATFORM_API std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
PLATFORM_API std::optional<std::string> Utf16ToUtf8(std::u16string_view text);
PLATFORM_API std::optional<std::wstring> Utf8ToWide(std::string_view utf8);
PLATFORM_API std::optional<std::string> WideToUtf8(std::wstring_view text);

// The general form: bytes from one iconv encoding to another.
PLATFORM_API std::optional<std::string> ConvertEncoding(const std::string& from, const std::string& to,
                                                        std::string_view bytes);
// The lenient form: each input unit that cannot be converted is skipped and replaced by `replacement`,
// given in the target encoding. A unit is a whole character when reading UTF-8, else `unit` bytes (1 for
// code pages, 4 for WCHAR_T). Nullopt only when iconv does not know one of the encodings.
PLATFORM_API std::optional<std::string> ConvertEncodingReplacing(const std::string& from,
                                                                 const std::string& to,
                                                                 std::string_view bytes,
                                                                 std::string_view replacement,
                                                                 size_t unit = 1);

}  // namespace plat
