#pragma once
// Sectioned settings files ("[section]" lines and "key=value" lines) read and written the way a private
// profile service does: a missing file, section or key reads as empty; a write changes one line and
// keeps every other line as it was. Nothing is cached: each call reads the file anew.
#include <string>
#include <string_view>
#include <vector>

#include "sys/Export.h"

namespace plat {

// The parsed text of one profile file. Section and key names compare without regard to ASCII case; the
// first section and the first key of a name win.
class PLATFORM_API ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(std::string_view text);

    // Every "[name]" line, in file order (repeats included).
    std::vector<std::string> SectionNames() const;
    // The keys of the first section of that name, in file order. Empty when there is no such section.
    std::vector<std::string> KeyNames(std::string_view section) const;
    // The key's value, trimmed of blanks and of one pair of enclosing quotes; fallback when missing.
    std::string Value(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // Sets the key: replaces the value of an existing key, else adds the key at the end of its section,
    // else adds the section at the end. False (nothing changed) for an empty name, a key with '=' or a
    // section with ']', or a line break in any of the three.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    std::string Text() const;

private:
    struct Line {
        std::string text;  // without its line break
        bool crlf = false;
    };
    int FindSection(std::string_view section) const;  // index of the "[...]" line, or -1
    int SectionEnd(int header) const;                 // index after the section's last line
    std::vector<Line> lines_;
    bool endsWithBreak_ = true;
};

// A profile file on disk. Writes go through WritePrivateFileAtomic (mode 0600).
class PLATFORM_API ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(std::string_view section) const;
    std::string Value(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // False when the value cannot be set (see ProfileText::Set), when an existing file cannot be read (so
    // it is never replaced by a file that lost its other lines) or when the write fails.
    bool Write(std::string_view section, std::string_view key, std::string_view value) const;
    const std::string& Path() const { return path_; }

    // Files larger than this are treated as unreadable.
    static constexpr size_t kMaxBytes = 4u << 20;

private:
    enum class Load { Ok, Missing, Failed };
    Load Read(ProfileText& out) const;
    std::string path_;
};

}  // namespace plat
