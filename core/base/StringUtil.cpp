/*
 * Decimal text from integers, and C-string helpers that accept null pointers.
 */
#include "base/StringUtil.h"

#include <cstring>

std::string IntToString(int value) {
    return std::to_string(value);
}

void SafeStrCopy(char* out, int size, const char* text) {
    if (!out || size <= 0) return;
    // strnlen looks at no more than size - 1 bytes, so a longer text needs no terminator.
    size_t n = text ? strnlen(text, static_cast<size_t>(size) - 1) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

bool EndsWithBackslash(const char* path) {
    if (!path || !*path) return false;
    char last = path[std::strlen(path) - 1];
    return last == '\\' || last == '/';
}
