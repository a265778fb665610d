#pragma once
// Command frames are kept as hexadecimal text ("FF 00 00 08 30 30 00"); these helpers fill characters
// into such a text and turn it into bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaxFrameBytes = 32;

// Every character but the space counts; pairs of them become bytes (an odd last one is ignored). False
// for more than 32 bytes or a character that is not a hexadecimal digit. out holds the bytes converted.
bool ParseHexFrame(std::string_view text, std::vector<uint8_t>& out);

// Replaces the character at pos; false when pos lies past the end of the text.
bool PutFrameChar(std::string& text, size_t pos, char c);

// Writes value as four hexadecimal digits ("%.4X") into the low halves of four consecutive bytes of the
// text, the first digit at character pos (positions pos, pos+3, pos+6, pos+9); false, with the text
// unchanged, when the last position lies past its end.
bool PutFrameWord(std::string& text, size_t pos, uint16_t value);
