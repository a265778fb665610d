// Received names and texts of any code page must convert without harm: to valid UTF-8 and to wide text,
// and a code page guessed for the result must hold it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/CodePageInfo.h"
#include "sys/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int kCodePages[] = {932, 936, 949, 950, 65001, 1252, 0, 12345};
    const int codePage = kCodePages[data[0] % 8];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string utf8 = ToUtf8(bytes, codePage);
    if (!plat::Utf8ToWide(utf8)) __builtin_trap();
    const std::wstring wide = ToWideString(bytes, codePage);
    if (plat::WideToUtf8(wide) != utf8) __builtin_trap();

    const int guessed = GuessCodePageUtf8(utf8);
    if (guessed != 0 && utf8.find('\0') == std::string::npos &&
        ToUtf8(FromUtf8(utf8, guessed), guessed) != utf8)
        __builtin_trap();

    char out[64];
    int n = WideToAnsi(wide.c_str(), out, static_cast<int>(data[0] % sizeof out));
    if (n < 0 || static_cast<size_t>(n) >= sizeof out || (n > 0 && out[n] != '\0')) __builtin_trap();
    return 0;
}
