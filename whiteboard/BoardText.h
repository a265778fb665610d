#pragma once
// The character-set and code-page rules of board texts: which character set a new text is sent with,
// which code page a text's bytes are read in, and how its bytes become the lines that are drawn.
#include <string>
#include <vector>

#include "BoardRecords.h"

namespace scribvel {

inline constexpr uint8_t kShiftJisCharset = 128, kGb2312Charset = 134, kBig5Charset = 136;

// The system code page: the process's setting (936 unless configured otherwise).
int SystemCodePage();
// A default character set (0 or 1) becomes that of the system code page (932, 936, 950); others stay.
uint8_t CharsetToSend(uint8_t charSet, int systemCodePage);
// 932 for Shift-JIS, 936 for GB2312, 950 for Big5, otherwise the system code page.
int CodePageOfCharset(uint8_t charSet, int systemCodePage);
// The text's bytes in codePage as UTF-8 lines: split at "\n", a "\r" just before it dropped.
std::vector<std::string> TextLines(const std::string& bytes, int codePage);

}  // namespace scribvel
