/*
 * Picks a font for a code page by trying face and charset pairs until fontconfig confirms a family
 * that covers the script and wxWidgets can build it. Each pair is first reduced to a family name:
 * a named face must be installed and cover the language, while an empty face takes fontconfig's
 * preference. An empty name means no match and moves the search on.
 */
#include "ui/CodePageFont.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <vector>

namespace plat::ui {
namespace {

// Compared with the string's size in bytes, so "宋体" in UTF-8 counts as 6, not 2.
constexpr size_t kMaxFaceLength = 31;

// Null stands for no language requirement, which Covers accepts for every font.
const char* LanguageOf(FontCharset charset) {
    switch (charset) {
        case FontCharset::GB2312:
            return "zh-cn";
        case FontCharset::ChineseBig5:
            return "zh-tw";
        case FontCharset::ShiftJis:
            return "ja";
        case FontCharset::Hangul:
            return "ko";
        case FontCharset::Default:
            break;
    }
    return nullptr;
}

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

const FcChar8* Bytes(const char* s) {
    return reinterpret_cast<const FcChar8*>(s);
}

// langs points into the font's own pattern and must not be freed; a font without a language set
// fails.
bool Covers(FcPattern* font, const char* lang) {
    if (!lang) return true;
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
    // The territory counts: a font made for zh-cn (GB2312) lacks most of what zh-tw (Big5) needs.
    return FcLangSetHasLang(langs, Bytes(lang)) == FcLangEqual;
}

// An installed font of exactly this family that covers the language.
bool HasFamily(const std::string& face, const char* lang) {
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, Bytes(face.c_str()));
    // The listed patterns hold only the properties named here; without FC_LANG, Covers would
    // reject every font once a language is asked for.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    bool found = false;
    // One family can list several fonts; a single one that covers the language is enough.
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) found = Covers(fonts->fonts[i], lang);
    if (fonts) FcFontSetDestroy(fonts);
    return found;
}

// The family fontconfig prefers for the language (its default family when none is given).
std::string PreferredFamily(const char* lang) {
    PatternPtr pattern(FcPatternCreate());
    if (lang) FcPatternAddString(pattern.get(), FC_LANG, Bytes(lang));
    // Both substitutions must run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    // FcFontMatch returns the nearest font even when it lacks the language, so the result is
    // checked again.
    if (!match || !Covers(match.get(), lang)) return {};
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return {};
    // The string belongs to match; the returned copy is made before match is freed.
    return reinterpret_cast<const char*>(family);
}

}  // namespace

std::string FindFontFamily(const std::string& face, FontCharset charset) {
    if (face.size() > kMaxFaceLength) return {};
    if (!FcInit()) return {};
    const char* lang = LanguageOf(charset);
    if (face.empty()) return PreferredFamily(lang);
    return HasFamily(face, lang) ? face : std::string();
}

bool TryCreateFont(wxFont* out, const std::string& face, FontCharset charset) {
    std::string family = FindFontFamily(face, charset);
    if (family.empty()) return false;
    // Width 0 leaves the width to follow from the 12-pixel height.
    wxFont font(wxFontInfo(wxSize(0, 12)).FaceName(wxString::FromUTF8(family)));
    if (!font.IsOk()) return false;
    *out = font;
    return true;
}

bool CreateCodePageFont(wxFont* out, int codePage) {
    struct Candidate {
        const char* face;
        FontCharset charset;
    };
    std::vector<Candidate> candidates;
    switch (codePage) {
        case 936:
            candidates = {{"SimSun", FontCharset::GB2312},
                          {"MS Song", FontCharset::GB2312},
                          {"宋体", FontCharset::GB2312},
                          {"", FontCharset::GB2312}};
            break;
        case 950:
            candidates = {{"MingLiU", FontCharset::ChineseBig5}, {"", FontCharset::ChineseBig5}};
            break;
        case 932:
            candidates = {{"MS Mincho", FontCharset::ShiftJis}, {"", FontCharset::ShiftJis}};
            break;
        case 949:
            candidates = {{"", FontCharset::Hangul}};
            break;
        default:
            break;
    }
    candidates.push_back({"", FontCharset::Default});
    for (const auto& c : candidates) {
        if (TryCreateFont(out, c.face, c.charset)) return true;
    }
    return false;
}

}  // namespace plat::ui
