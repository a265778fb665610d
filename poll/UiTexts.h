#pragma once
// A dialog's UI-text table: the values of its keys in one section of the language file. Section and key
// names match without regard to case, as the private-profile reader that the files were written for
// does; a missing file, section or key gives an empty text.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ballot {

class UiTexts {
public:
    // Reads each key of keys from section of the file at path (replacing what was held).
    void Load(const std::string& path, std::string_view section, const std::vector<std::string>& keys);
    // The text of key; empty (and then held as empty) when it was not loaded.
    const std::string& operator[](const std::string& key);

private:
    std::map<std::string, std::string> texts_;
};

// Text of the wire (the system code page) to UTF-8 and back; characters that cannot be converted become
// '?'. ToWireCut keeps whole characters of text while their wire form fits in maxBytes.
std::string FromWire(std::string_view bytes);
std::string ToWire(std::string_view utf8);
std::string ToWireCut(std::string_view utf8, size_t maxBytes);
// The number of wire bytes text takes.
size_t WireLength(std::string_view utf8);

}  // namespace ballot
