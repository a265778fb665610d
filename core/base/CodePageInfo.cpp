/*
 * Keeps the process-wide system code page and converts text between code-page bytes, wide
 * characters and UTF-8. The constructor takes the page from the user's language and then lets the
 * environment override it; SetSystemCodePage may change it later, and conversions look it up on
 * each call. The converting functions substitute what cannot be represented and give an empty
 * result if the conversion fails outright. The guessing functions instead compare a round trip
 * with the original text.
 */
#include "base/CodePageInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "sys/CodePage.h"
#include "sys/UserLanguage.h"

namespace {

// iconv's name for the platform's own wchar_t, so wide text can be passed as raw memory without
// fixing its size or byte order here.
constexpr const char* kWide = "WCHAR_T";
constexpr wchar_t kReplacementChar = 0xFFFD;

// A view of the same memory, not a copy: it is valid only as long as the text behind it.
std::string_view Bytes(std::wstring_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

// The code page a conversion uses: 0 and code pages iconv does not know mean the system code page.
std::string EncodingOf(int codePage) {
    if (codePage == 0 || !plat::IsCodePageSupported(codePage))
        codePage = CodePageInfo::Instance().SystemCodePage();
    return plat::CodePageName(codePage);
}

std::string WideToBytes(std::wstring_view text, const std::string& encoding) {
    return plat::ConvertEncodingReplacing(kWide, encoding, Bytes(text), "?", sizeof(wchar_t)).value_or("");
}

// A conversion that succeeds may still have changed a character, so the text counts as
// representable only if converting back gives exactly the same wide string.
bool RoundTrips(std::wstring_view text, int codePage) {
    std::optional<std::string> bytes = plat::WideToCodePage(codePage, text);
    if (!bytes) return false;
    std::optional<std::wstring> back = plat::CodePageToWide(codePage, *bytes);
    return back && *back == text;
}

}  // namespace

CodePageInfo& CodePageInfo::Instance() {
    // Left allocated on purpose: destructors of other static objects may still convert text while
    // the program exits.
    static CodePageInfo* instance = new CodePageInfo;
    return *instance;
}

namespace {
// The low ten bits of an identifier are the primary language: 0x0411 & 0x3FF is 0x11. The Chinese
// identifiers below all reduce to 0x04, so they have to be compared whole.
constexpr uint32_t kPrimaryJapanese = 0x11;
constexpr uint32_t kPrimaryKorean = 0x12;
constexpr uint32_t kJapanese = 0x0411;
constexpr uint32_t kKorean = 0x0412;
constexpr uint32_t kChineseTaiwan = 0x0404;
constexpr uint32_t kChineseHongKong = 0x0C04;
constexpr uint32_t kChineseMacau = 0x1404;
constexpr uint32_t kChineseMainland = 0x0804;
constexpr uint32_t kEnglishUS = 0x0409;
}  // namespace

// Narrower than DefaultCodePageOfLanguage, and the two must stay apart: 0x0812 gives 936 here but
// 949 there, and Hong Kong's 0x0C04 gives 936 here but 950 there.
int CodePageInfo::CodePageOfTextLanguage(uint32_t languageId) {
    if ((languageId & 0x3FF) == kPrimaryJapanese) return 932;
    if (languageId == kKorean) return 949;
    if (languageId == kChineseTaiwan) return 950;
    return 936;
}

int CodePageInfo::DefaultCodePageOfLanguage(uint32_t languageId) {
    if ((languageId & 0x3FF) == kPrimaryJapanese) return 932;
    if ((languageId & 0x3FF) == kPrimaryKorean) return 949;
    if (languageId == kChineseTaiwan || languageId == kChineseHongKong || languageId == kChineseMacau)
        return 950;
    return 936;
}

namespace {
// The language identifier receivers read in codePage; 0 for a code page no identifier names.
uint32_t LanguageReadIn(int codePage) {
    switch (codePage) {
        case 932:
            return kJapanese;
        case 949:
            return kKorean;
        case 950:
            return kChineseTaiwan;
        case 936:
            return kChineseMainland;
        default:
            return 0;
    }
}
}  // namespace

uint32_t CodePageInfo::TextLanguageId() const {
    const int codePage = SystemCodePage();
    const uint32_t user = plat::DefaultUserLanguageId();
    // With system code page 950, a user identifier of 0x0C04 would be read as 936, so 0x0404 is
    // sent instead. With 936, 0x0409 is kept because receivers read it as 936 anyway.
    if (CodePageOfTextLanguage(user) == codePage) return user;
    const uint32_t language = LanguageReadIn(codePage);
    return language != 0 ? language : user;  // no identifier makes receivers read other code pages
}

uint32_t CodePageInfo::NoteLanguageId() const {
    const uint32_t text = TextLanguageId();
    if (text == kJapanese || text == kKorean || text == kChineseTaiwan || text == kChineseMainland ||
        text == kEnglishUS)
        return text;
    // For example, 0x0407 under code page 936 passes TextLanguageId unchanged but is not a note
    // language, so the note carries 0x0804.
    const uint32_t language = LanguageReadIn(SystemCodePage());
    return language != 0 ? language : text;
}

CodePageInfo::CodePageInfo() {
    // If this page cannot be converted, the member keeps its initial kDefaultCodePage. The
    // environment is read afterwards so that it wins.
    SetSystemCodePage(DefaultCodePageOfLanguage(plat::DefaultUserLanguageId()));
    if (const char* env = std::getenv("PARLEVO_CODEPAGE")) {
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(env, &end, 10);
        // The whole value must be a number: "932x" stops before its end and is ignored. The range
        // check also keeps the cast to int exact.
        if (errno == 0 && end != env && *end == '\0' && value > 0 && value < 100000)
            SetSystemCodePage(static_cast<int>(value));
    }
}

bool CodePageInfo::SetSystemCodePage(int codePage) {
    if (!plat::IsCodePageSupported(codePage)) return false;
    // Relaxed order is enough because the number stands alone; no other data is published with it.
    systemCodePage_.store(codePage, std::memory_order_relaxed);
    return true;
}

// A null text converts as an empty one. Without a usable buffer nothing is written, not even the
// terminator.
int WideToAnsi(const wchar_t* text, char* out, int outSize) {
    if (!out || outSize <= 0) return 0;
    std::wstring_view wide = text ? text : L"";
    std::string encoding = plat::CodePageName(CodePageInfo::Instance().SystemCodePage());
    std::string bytes = WideToBytes(wide, encoding);
    const size_t room = static_cast<size_t>(outSize) - 1;
    if (bytes.size() > room) {
        // The longest run of whole characters that fits: a prefix never converts to more than the whole.
        size_t lo = 0, hi = wide.size();
        // Binary search for the number of wide characters to keep. With outSize 5 the room is 4
        // bytes; one single-byte and two double-byte characters need 5, so the search tries 2 (3
        // bytes, fits), then 3 (too long), and keeps 2.
        while (lo < hi) {
            // Rounded up so that lo = mid always advances: with lo 2 and hi 3, rounding down would
            // try 2 forever.
            size_t mid = lo + (hi - lo + 1) / 2;
            if (WideToBytes(wide.substr(0, mid), encoding).size() <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        bytes = WideToBytes(wide.substr(0, lo), encoding);
    }
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    return static_cast<int>(bytes.size());
}

std::wstring ToWideString(const std::string& text, int codePage) {
    const wchar_t replacement = kReplacementChar;
    std::string bytes = plat::ConvertEncodingReplacing(EncodingOf(codePage), kWide, text,
                                                       Bytes(std::wstring_view(&replacement, 1)))
                            .value_or("");
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    // Copied rather than read through a cast pointer, since a string's bytes need not be aligned
    // for wchar_t.
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    return wide;
}

std::string ToUtf8(std::string_view bytes, int codePage) {
    return plat::ConvertEncodingReplacing(EncodingOf(codePage), "UTF-8", bytes, "\xEF\xBF\xBD").value_or("");
}

std::string FromUtf8(std::string_view utf8, int codePage) {
    return plat::ConvertEncodingReplacing("UTF-8", EncodingOf(codePage), utf8, "?").value_or("");
}

int GuessCodePage(const wchar_t* text) {
    std::wstring_view wide = text ? text : L"";
    const int system = CodePageInfo::Instance().SystemCodePage();
    if (RoundTrips(wide, system)) return system;
    for (int codePage : {932, 949, 950, 936})
        if (codePage != system && RoundTrips(wide, codePage)) return codePage;
    // The conversions above take 0 as the system code page, so a failed guess can be passed on to
    // them.
    return 0;
}

int GuessCodePageUtf8(std::string_view utf8) {
    std::optional<std::wstring> wide = plat::Utf8ToWide(utf8);
    return wide ? GuessCodePage(wide->c_str()) : 0;
}
