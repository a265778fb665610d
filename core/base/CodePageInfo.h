#pragma once
// The code-page service: the system code page (the locale's unless PARLEVO_CODEPAGE names another), the
// language identifier that texts in it carry, and the conversions between code-page bytes, wide text and
// the program's UTF-8.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class CodePageInfo {
public:
    static constexpr int kDefaultCodePage = 936;

    // The process-wide service, created on first use and never destroyed.
    static CodePageInfo& Instance();

    // The code page a receiver reads a text in, from the language identifier the text carries: Japanese
    // 932, Korean 949, Chinese (Taiwan) 950, anything else 936.
    static int CodePageOfTextLanguage(uint32_t languageId);
    // The system code page for a locale's language identifier: Japanese 932, Korean 949, Chinese of
    // Taiwan, Hong Kong and Macau 950, anything else 936.
    static int DefaultCodePageOfLanguage(uint32_t languageId);

    // The language identifier sent with a text in the system code page: the user's own when receivers
    // read that in the system code page, else one that they do (932: Japanese, 949: Korean, 950: Chinese
    // of Taiwan, 936: Chinese of the mainland).
    uint32_t TextLanguageId() const;
    // The language identifier sent with a note in the system code page. Note readers know only Japanese,
    // Korean, Chinese of Taiwan and of the mainland and English of the US (any other leaves the prefix in
    // the note): TextLanguageId() when it is one of them, else the one read in the system code page.
    uint32_t NoteLanguageId() const;

    // Always true here: the native wide-text controls are available.
    bool IsNT() const { return true; }
    int SystemCodePage() const { return systemCodePage_.load(std::memory_order_relaxed); }
    // False (nothing changed) for a code page that cannot be converted.
    bool SetSystemCodePage(int codePage);

    CodePageInfo(const CodePageInfo&) = delete;
    CodePageInfo& operator=(const CodePageInfo&) = delete;

private:
    CodePageInfo();
    std::atomic<int> systemCodePage_{kDefaultCodePage};
};

// Converts wide text to the system code page into out (outSize bytes, always terminated when outSize > 0).
// A character the code page lacks becomes '?'; text that does not fit is cut at a character boundary.
// Returns the number of bytes written before the terminator.
int WideToAnsi(const wchar_t* text, char* out, int outSize);

// Code-page bytes (codePage 0: the system code page) to wide text; bytes that do not form a character of
// the code page become U+FFFD.
std::wstring ToWideString(const std::string& text, int codePage);

// The same to UTF-8, and back from UTF-8 ('?' for characters the code page lacks).
std::string ToUtf8(std::string_view bytes, int codePage);
std::string FromUtf8(std::string_view utf8, int codePage);

// The code page in which the text survives a round trip to bytes and back: the system code page, else
// 932, 949, 950 and 936 in that order; 0 when none does.
int GuessCodePage(const wchar_t* text);
int GuessCodePageUtf8(std::string_view utf8);
