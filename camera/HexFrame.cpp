/*
 * Edits command frames in their hexadecimal text form and converts them to bytes. Characters are
 * replaced in place, so the text keeps its length and the positions of later bytes hold.
 */
#include "HexFrame.h"

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool ParseHexFrame(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    std::string kept;
    for (char c : text)
        if (c != ' ') kept += c;
    if (kept.size() > 2 * kMaxFrameBytes) return false;
    for (size_t i = 0; i + 1 < kept.size(); i += 2) {
        int high = HexDigit(kept[i]), low = HexDigit(kept[i + 1]);
        // Bytes from the pairs before the bad one stay in out.
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

bool PutFrameChar(std::string& text, size_t pos, char c) {
    if (pos >= text.size()) return false;
    text[pos] = c;
    return true;
}

bool PutFrameWord(std::string& text, size_t pos, uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Checking the last position first prevents a half-written value. Writing 0x1A2B at position 1
    // of "00 00 00 00" gives "01 0A 02 0B".
    if (pos + 9 >= text.size()) return false;
    for (int i = 0; i < 4; ++i) {
        if (!PutFrameChar(text, pos + 3 * static_cast<size_t>(i), kDigits[(value >> (12 - 4 * i)) & 0xF]))
            return false;
    }
    return true;
}
