#include "base/DirectXVersion.h"

#include <optional>

#include "sys/RegistryStore.h"

int ParseDirectXVersion(const std::string& text) {
    size_t dot = text.find('.');
    if (dot == std::string::npos) return 0;
    int value = 0;
    for (size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 100000) return 0;  // no version number is this long
    }
    return value;
}

int GetDirectXVersion(const plat::RegistryStore& store) {
    // The value is read into a 64-byte buffer: a longer one does not count as a version.
    std::optional<std::string> text = store.GetText("SOFTWARE\\Microsoft\\DirectX", "Version");
    if (!text || text->size() > 63) return 0;
    return ParseDirectXVersion(*text);
}

int GetDirectXVersion() {
    return GetDirectXVersion(plat::RegistryStore::Instance());
}
