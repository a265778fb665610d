#pragma once
// The four-byte prefix of a note between users: a language id and two spaces, or a code page and the
// bytes 1 1. It says the note's code page and how much of the note is prefix.
#include <cstddef>
#include <cstdint>

struct NotePrefix {
    uint32_t codePage = 0;  // 0: the note names none (read it in the system code page)
    size_t skipped = 0;     // bytes of prefix before the text proper
};

NotePrefix ReadNotePrefix(const uint8_t* data, size_t length);
