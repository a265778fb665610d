/*
 * Picks the character set and code page for board texts and cuts their bytes into UTF-8 lines for
 * drawing.
 */
#include "BoardText.h"

#include "base/CodePageInfo.h"

namespace scribvel {

int SystemCodePage() {
    return CodePageInfo::Instance().SystemCodePage();
}

uint8_t CharsetToSend(uint8_t charSet, int systemCodePage) {
    // An explicit character set is kept; 0 or 1 with system code page 950 becomes 136, which
    // CodePageOfCharset maps back to 950.
    if (charSet > 1) return charSet;
    switch (systemCodePage) {
        case 932:
            return kShiftJisCharset;
        case 936:
            return kGb2312Charset;
        case 950:
            return kBig5Charset;
        default:
            return charSet;
    }
}

int CodePageOfCharset(uint8_t charSet, int systemCodePage) {
    switch (charSet) {
        case kShiftJisCharset:
            return 932;
        case kGb2312Charset:
            return 936;
        case kBig5Charset:
            return 950;
        default:
            return systemCodePage;
    }
}

std::vector<std::string> TextLines(const std::string& bytes, int codePage) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        // The rest after the last "\n" is also a line, so empty text gives one empty line and
        // "a\r\nb\r" gives "a" and "b\r".
        if (last) end = bytes.size();
        size_t stop = end;
        if (!last && stop > start && bytes[stop - 1] == '\r') --stop;
        lines.push_back(ToUtf8(std::string_view(bytes).substr(start, stop - start), codePage));
        if (last) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace scribvel
