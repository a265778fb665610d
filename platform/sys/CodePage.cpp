#include "sys/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace plat {

namespace {

constexpr const char* kUtf16 = "UTF-16LE";
constexpr const char* kWide = "WCHAR_T";

template <class Str>
std::optional<Str> Reinterpret(std::optional<std::string> bytes) {
    if (!bytes) return std::nullopt;
    using Ch = typename Str::value_type;
    if (bytes->size() % sizeof(Ch) != 0) return std::nullopt;
    Str out(bytes->size() / sizeof(Ch), Ch{});
    std::memcpy(out.data(), bytes->data(), bytes->size());
    return out;
}

template <class View>
std::string_view Bytes(View text) {
    return std::string_view(reinterpret_cast<const char*>(text.data()),
                            text.size() * sizeof(typename View::value_type));
}

// Conversion descriptors kept open per thread (a descriptor serves one thread at a time). Opening and
// closing them on every call would make glibc unload and reload its conversion modules whenever code
// pages alternate, which costs about a millisecond each time.
class IconvCache {
public:
    ~IconvCache() { Clear(); }
    iconv_t Get(const std::string& from, const std::string& to) {
        std::string key = from + '\n' + to;
        auto it = open_.find(key);
        if (it != open_.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
            return it->second;
        }
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        if (cd == kInvalid) return cd;
        if (open_.size() >= kMaxOpen) Clear();
        open_.emplace(std::move(key), cd);
        return cd;
    }
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

private:
    static constexpr size_t kMaxOpen = 32;
    void Clear() {
        for (auto& [key, cd] : open_) iconv_close(cd);
        open_.clear();
    }
    std::unordered_map<std::string, iconv_t> open_;
};

iconv_t OpenConversion(const std::string& from, const std::string& to) {
    thread_local IconvCache cache;
    return cache.Get(from, to);
}

}  // namespace

std::string CodePageName(int codePage) {
    if (codePage <= 0) return {};
    if (codePage == kCodePageUtf8) return "UTF-8";
    return "CP" + std::to_string(codePage);
}

bool IsCodePageSupported(int codePage) {
    std::string name = CodePageName(codePage);
    if (name.empty()) return false;
    return OpenConversion(name, "UTF-8") != IconvCache::kInvalid &&
           OpenConversion("UTF-8", name) != IconvCache::kInvalid;
}

namespace {

// The bytes of the UTF-8 sequence at p: a whole character when it is well formed, else 1.
size_t Utf8SequenceLength(const char* p, size_t left) {
    const auto lead = static_cast<unsigned char>(p[0]);
    size_t n = 1;
    if (lead >= 0xC2 && lead < 0xE0)
        n = 2;
    else if (lead >= 0xE0 && lead < 0xF0)
        n = 3;
    else if (lead >= 0xF0 && lead < 0xF5)
        n = 4;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

// The length of the no-break space (U+00A0) at p in the encoding `from`, or 0 when p holds another
// character. Code pages that lack it get a plain space instead: the character only ever separates words.
size_t NoBreakSpaceAt(const std::string& from, const char* p, size_t left) {
    if (from == "UTF-8") return left >= 2 && std::memcmp(p, "\xC2\xA0", 2) == 0 ? 2 : 0;
    if (from == kUtf16) return left >= 2 && std::memcmp(p, "\xA0\x00", 2) == 0 ? 2 : 0;
    if (from == kWide && left >= sizeof(wchar_t)) {
        wchar_t c;
        std::memcpy(&c, p, sizeof c);
        return c == 0xA0 ? sizeof c : 0;
    }
    return 0;
}

// The one conversion loop. Without a replacement an unconvertible or cut-short input fails the whole
// conversion; with one, each such input unit is skipped and the replacement written in its place.
std::optional<std::string> Convert(const std::string& from, const std::string& to, std::string_view bytes,
                                   const std::string_view* replacement, size_t unit) {
    if (from.empty() || to.empty() || unit == 0) return std::nullopt;
    iconv_t cd = OpenConversion(from, to);
    if (cd == IconvCache::kInvalid) return std::nullopt;
    std::string out;
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    bool ok = true;
    for (;;) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                dst = out.data() + used;
                dstLeft = out.size() - used;
                if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) ok = false;
                used = out.size() - dstLeft;
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: not representable, invalid or cut short.
        if (const size_t nbsp = errno == EILSEQ ? NoBreakSpaceAt(from, in, inLeft) : 0; nbsp != 0) {
            in += nbsp;
            inLeft -= nbsp;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (used == out.size()) out.resize(out.size() * 2);
            out[used++] = ' ';
            continue;
        }
        if (!replacement) {
            ok = false;
            break;
        }
        size_t skip = std::min(inLeft, from == "UTF-8" ? Utf8SequenceLength(in, inLeft) : unit);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        if (out.size() - used < replacement->size()) out.resize(out.size() * 2 + replacement->size());
        out.replace(used, replacement->size(), *replacement);
        used += replacement->size();
    }
    if (!ok) return std::nullopt;
    out.resize(used);
    return out;
}

}  // namespace

std::optional<std::string> ConvertEncoding(const std::string& from, const std::string& to,
                                           std::string_view bytes) {
    return Convert(from, to, bytes, nullptr, 1);
}

std::optional<std::string> ConvertEncodingReplacing(const std::string& from, const std::string& to,
                                                    std::string_view bytes, std::string_view replacement,
                                                    size_t unit) {
    return Convert(from, to, bytes, &replacement, unit);
}

std::optional<std::string> CodePageToUtf8(int codePage, std::string_view bytes) {
    return ConvertEncoding(CodePageName(codePage), "UTF-8", bytes);
}
std::optional<std::string> Utf8ToCodePage(int codePage, std::string_view utf8) {
    return ConvertEncoding("UTF-8", CodePageName(codePage), utf8);
}
std::optional<std::u16string> CodePageToUtf16(int codePage, std::string_view bytes) {
    return Reinterpret<std::u16string>(ConvertEncoding(CodePageName(codePage), kUtf16, bytes));
}
std::optional<std::string> Utf16ToCodePage(int codePage, std::u16string_view text) {
    return ConvertEncoding(kUtf16, CodePageName(codePage), Bytes(text));
}
std::optional<std::wstring> CodePageToWide(int codePage, std::string_view bytes) {
    return Reinterpret<std::wstring>(ConvertEncoding(CodePageName(codePage), kWide, bytes));
}
std::optional<std::string> WideToCodePage(int codePage, std::wstring_view text) {
    return ConvertEncoding(kWide, CodePageName(codePage), Bytes(text));
}
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    return Reinterpret<std::u16string>(ConvertEncoding("UTF-8", kUtf16, utf8));
}
std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    return ConvertEncoding(kUtf16, "UTF-8", Bytes(text));
}
std::optional<std::wstring> Utf8ToWide(std::string_view utf8) {
    return Reinterpret<std::wstring>(ConvertEncoding("UTF-8", kWide, utf8));
}
std::optional<std::string> WideToUtf8(std::wstring_view text) {
    return ConvertEncoding(kWide, "UTF-8", Bytes(text));
}

}  // namespace plat
