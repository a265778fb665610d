#pragma once
// Base64 in the standard alphabet ("+", "/", "=" padding) with caller-sized buffers: the form in which
// the list control keeps its cell texts.
#include <string>
#include <string_view>

enum Base64Flags { kBase64NoPad = 1, kBase64NoCrlf = 2 };

// Characters Base64Encode needs for len bytes with these flags (padding always counted; with line
// breaks, 2 for every full 76 characters and 2 more).
int Base64EncodedRoom(int len, int flags);

// Encodes len bytes into out when *outLen (the room) is at least Base64EncodedRoom: writes no
// terminating zero, sets *outLen to the text's length and returns 1. Without kBase64NoCrlf, "\r\n"
// follows every 76 characters except after the last line. Returns 0 without writing when the room is
// too small, len is negative or a pointer is null.
int Base64Encode(const unsigned char* data, int len, char* out, int* outLen, int flags);

// Decodes the alphabet characters of text (every other character is skipped). *outLen gives the room
// and receives the full decoded length. Returns 1 when everything fit; 0 when out is null (measure
// only) or the room is too small (writing stops at the room).
int Base64Decode(const char* text, int len, unsigned char* out, int* outLen);

// Conveniences over the two: padded, without line breaks.
std::string Base64Of(std::string_view bytes);
std::string BytesOfBase64(std::string_view text);
