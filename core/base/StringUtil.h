#pragma once
// Small text operations shared across the client: decimal text, bounded copies, path separators.
#include <string>

std::string IntToString(int value);

// Copies at most size - 1 bytes of text into out and always terminates it (nothing happens when size is
// not positive; a null text copies as empty).
void SafeStrCopy(char* out, int size, const char* text);

// True when the path ends with a separator, '\' or '/'. Paths inside the program are UTF-8, where neither
// byte can be part of a longer character, so the last byte decides.
bool EndsWithBackslash(const char* path);
