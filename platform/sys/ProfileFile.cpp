/*
 * Parses sectioned settings text into lines, looks up or changes single keys, and puts the text
 * together again. ProfileText works in memory: its lookups find a section's header line and scan
 * up to the next header, while Set edits the line list that Text then joins. ProfileFile wraps it
 * for the disk, and its lookups and Write start by reading the file through Read. Write then
 * applies Set and replaces the whole file, so an update is a read, a change and a rewrite with no
 * lock held between them.
 */
#include "sys/ProfileFile.h"

#include <sys/stat.h>
#include <cerrno>
#include <fstream>

#include "sys/Paths.h"

namespace plat {

namespace {

// Strips spaces and tabs only. The result is a view into the argument and lives no longer than its
// text.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Folds A to Z by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsComment(std::string_view t) {
    return !t.empty() && t[0] == ';';
}

// "[name]" (the closing bracket may be missing): the trimmed name.
bool SectionHeader(std::string_view line, std::string_view& name) {
    // Text after the bracket is ignored: "[ Net ] x" and "[Net" both give "Net". The name is a
    // view into line.
    std::string_view t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    t.remove_prefix(1);
    size_t close = t.find(']');
    name = Trim(close == std::string_view::npos ? t : t.substr(0, close));
    return true;
}

// "key=value": the trimmed key and the raw text after '='.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(line);
    if (t.empty() || IsComment(t) || t[0] == '[') return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(t.substr(0, eq));
    value = t.substr(eq + 1);
    // A line such as "=x" has no key and is passed over like a comment.
    return !key.empty();
}

bool HasBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// Splits at line feeds and notes for each line whether a carriage return came before, so that Text
// can restore mixed line breaks. "a\r\nb" becomes "a" with crlf set and "b" without, and
// endsWithBreak_ turns false. Empty text gives no lines.
ProfileText::ProfileText(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.text = std::string(text.substr(pos));
            endsWithBreak_ = false;
            pos = text.size();
        } else {
            line.text = std::string(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.crlf = true;
        }
        lines_.push_back(std::move(line));
    }
}

int ProfileText::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (SectionHeader(lines_[i].text, name) && SameName(name, Trim(section))) return static_cast<int>(i);
    }
    return -1;
}

// Comments and blank lines before the next header count as part of this section; the last section
// ends at lines_.size().
int ProfileText::SectionEnd(int header) const {
    size_t i = static_cast<size_t>(header) + 1;
    std::string_view name;
    while (i < lines_.size() && !SectionHeader(lines_[i].text, name)) ++i;
    return static_cast<int>(i);
}

std::vector<std::string> ProfileText::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        std::string_view name;
        if (SectionHeader(line.text, name)) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> ProfileText::KeyNames(std::string_view section) const {
    std::vector<std::string> keys;
    int header = FindSection(section);
    if (header < 0) return keys;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i) {
        std::string_view key, value;
        if (KeyLine(lines_[static_cast<size_t>(i)].text, key, value)) keys.emplace_back(key);
    }
    return keys;
}

std::string ProfileText::Value(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    int header = FindSection(section);
    if (header < 0) return std::string(fallback);
    // Only the first section of that name is searched; a key that stands only in a later repeat
    // gives the fallback.
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i) {
        std::string_view k, v;
        if (KeyLine(lines_[static_cast<size_t>(i)].text, k, v) && SameName(k, Trim(key))) {
            v = Trim(v);
            // The same quote must stand at both ends, and a lone quote character stays as it is.
            // Blanks inside the quotes survive, because the value is not trimmed again.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::string(fallback);
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // All checks come before the first change. A key that starts with '[' or ';' would be read
    // back as a header or a comment, and a line break would add lines of its own.
    if (section.empty() || key.empty() || HasBreak(section) || HasBreak(key) || HasBreak(value) ||
        key.find('=') != std::string_view::npos || key[0] == '[' || key[0] == ';' ||
        section.find(']') != std::string_view::npos)
        return false;
    // New lines take the line break that the file already uses.
    bool crlf = !lines_.empty() && lines_.front().crlf;
    std::string newLine = std::string(key) + "=" + std::string(value);

    int header = FindSection(section);
    if (header < 0) {
        // Text puts a break between lines in any case; the flag makes the new last line end with
        // one too.
        if (!lines_.empty() && !endsWithBreak_) endsWithBreak_ = true;
        lines_.push_back(Line{"[" + std::string(section) + "]", crlf});
        lines_.push_back(Line{newLine, crlf});
        return true;
    }
    int end = SectionEnd(header);
    // Starting at the header puts the first key of an empty section right below it. Otherwise the
    // new line follows the last key, ahead of trailing blanks and comments: with the header at 0,
    // keys at 1 and 2 and a blank at 3, it is inserted at 3.
    int lastKey = header;
    for (int i = header + 1; i < end; ++i) {
        Line& line = lines_[static_cast<size_t>(i)];
        std::string_view k, v;
        if (!KeyLine(line.text, k, v)) continue;
        if (SameName(k, key)) {
            // Keep the key as the file spells it and whatever precedes it on the line.
            size_t eq = line.text.find('=');
            // This is the same '=' at which KeyLine split the line. Setting 90 on "  Port = 80"
            // gives "  Port =90".
            line.text = line.text.substr(0, eq + 1) + std::string(value);
            return true;
        }
        lastKey = i;
    }
    if (lastKey == static_cast<int>(lines_.size()) - 1) endsWithBreak_ = true;
    lines_.insert(lines_.begin() + lastKey + 1, Line{newLine, crlf});
    return true;
}

std::string ProfileText::Text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || endsWithBreak_) out += lines_[i].crlf ? "\r\n" : "\n";
    }
    return out;
}

// Missing and Failed are kept apart for Write, which may create a missing file but must not
// replace one it could not read. The lookups treat both alike.
ProfileFile::Load ProfileFile::Read(ProfileText& out) const {
    if (path_.empty()) return Load::Failed;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return errno == ENOENT ? Load::Missing : Load::Failed;
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxBytes) return Load::Failed;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return Load::Failed;
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may have shrunk since stat; only the bytes really read are kept. Such a short read
    // sets the end and fail bits but not bad, so it still counts as Ok.
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) return Load::Failed;
    out = ProfileText(bytes);
    return Load::Ok;
}

std::vector<std::string> ProfileFile::SectionNames() const {
    ProfileText text;
    return Read(text) == Load::Ok ? text.SectionNames() : std::vector<std::string>{};
}

std::vector<std::string> ProfileFile::KeyNames(std::string_view section) const {
    ProfileText text;
    return Read(text) == Load::Ok ? text.KeyNames(section) : std::vector<std::string>{};
}

std::string ProfileFile::Value(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    ProfileText text;
    return Read(text) == Load::Ok ? text.Value(section, key, fallback) : std::string(fallback);
}

bool ProfileFile::Write(std::string_view section, std::string_view key, std::string_view value) const {
    ProfileText text;
    // A missing file leaves text empty, and Set then builds the section and the key from nothing.
    if (Read(text) == Load::Failed) return false;
    if (!text.Set(section, key, value)) return false;
    return WritePrivateFileAtomic(path_, text.Text());
}

}  // namespace plat
