/*
 * Recognises a note's prefix by its third and fourth bytes and turns the first two into a code
 * page; a note without a known prefix is reported as all text.
 */
#include "NotePrefix.h"

namespace {

constexpr size_t kPrefix = 4;
constexpr uint32_t kFallback = 936;

uint32_t CodePageOfLanguage(uint16_t language) {
    switch (language) {
        case 0x411:
            return 932;
        case 0x412:
            return 949;
        case 0x404:
            return 950;
        case 0x804:
        case 0x409:
            return 936;
        default:
            return 0;
    }
}

// A peer may name only the code pages the program draws notes in; anything else reads as 936.
uint32_t AcceptedCodePage(uint16_t codePage) {
    switch (codePage) {
        case 932:
        case 936:
        case 949:
        case 950:
            return codePage;
        default:
            return kFallback;
    }
}

}  // namespace

NotePrefix ReadNotePrefix(const uint8_t* data, size_t length) {
    // A note of exactly four bytes has no text after a prefix, so it counts as unprefixed.
    if (!data || length <= kPrefix) return {};
    // Low byte first: 0x11 0x04 0x20 0x20 gives 0x411, hence code page 932 with 4 bytes skipped.
    const uint16_t word = static_cast<uint16_t>(data[0] | (data[1] << 8));
    if (data[2] == 0x20 && data[3] == 0x20) {
        const uint32_t codePage = CodePageOfLanguage(word);
        if (codePage != 0) return {codePage, kPrefix};
        return {};
    }
    if (data[2] == 0x01 && data[3] == 0x01) return {AcceptedCodePage(word), kPrefix};
    return {};
}
