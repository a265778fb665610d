#include "sys/UserLanguage.h"

#include <cstdlib>

namespace plat {

namespace {

struct LocaleId {
    std::string_view prefix;  // language, or language_REGION
    uint16_t id;
};

// Regional entries come before the language's general one; the first matching prefix wins.
// clang-format off
constexpr LocaleId kLocales[] = {
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_MO", 0x1404}, {"zh_SG", 0x1004}, {"zh", 0x0804},
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en", 0x0409},
    {"ja", 0x0411},    {"ko", 0x0412},    {"de", 0x0407},    {"fr", 0x040C}, {"es", 0x0C0A},
    {"it", 0x0410},    {"pt_BR", 0x0416}, {"pt", 0x0816},    {"ru", 0x0419},
};
// clang-format on

bool Matches(std::string_view locale, std::string_view prefix) {
    if (locale.substr(0, prefix.size()) != prefix) return false;
    // "zh" must not match "zhx"; what follows the prefix is a region, encoding or modifier.
    return locale.size() == prefix.size() || locale[prefix.size()] == '_' || locale[prefix.size()] == '.' ||
           locale[prefix.size()] == '@';
}

}  // namespace

uint16_t LanguageIdOfLocale(std::string_view locale) {
    for (const LocaleId& entry : kLocales) {
        if (Matches(locale, entry.prefix)) return entry.id;
    }
    return 0x0409;
}

uint16_t DefaultUserLanguageId() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return LanguageIdOfLocale(value);
    }
    return 0x0409;
}

}  // namespace plat
