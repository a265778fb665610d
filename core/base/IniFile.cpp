/*
 * Reads an INI file into sections and keys that keep their comments. Load cuts the input into
 * lines and hands each to ParseLine, while a ParseState carries pending comments, the last key
 * name and the current section between them. Loading adds to what is already held, and the first
 * value of a key wins. Lookups return references, to a shared empty object when nothing matches;
 * those into the lists can be invalidated by adding sections or keys.
 */
#include "base/IniFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace {

std::string& TrimSet(std::string& text, const char* set) {
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    const size_t last = text.find_last_not_of(set);
    // The tail goes first, so that first is still a valid position for the second erase. In "  ab
    // " first is 2 and last is 3: erasing from 4 and then the first 2 characters leaves "ab".
    text.erase(last + 1);
    text.erase(0, first);
    return text;
}

std::string Trimmed(std::string_view text) {
    std::string s(text);
    return TrimWhitespace(s);
}

const IniKey& EmptyKey() {
    static const IniKey empty;
    return empty;
}

}  // namespace

std::string& TrimBlanks(std::string& text) {
    return TrimSet(text, " \t");
}
std::string& TrimWhitespace(std::string& text) {
    return TrimSet(text, " \t\r\n");
}

IniKey::IniKey(std::string name, std::string value, std::string comment, std::string trailingComment)
    : name_(std::move(name)),
      value_(std::move(value)),
      comment_(std::move(comment)),
      trailingComment_(std::move(trailingComment)) {}

IniSection::IniSection(std::string name, std::string comment)
    : name_(std::move(name)), comment_(std::move(comment)) {}

const IniSection& IniSection::Empty() {
    static const IniSection empty;
    return empty;
}

// Names are compared exactly, including case. A missing key comes back as the empty key, not as an
// error.
const IniKey& IniSection::GetKey(std::string_view name) const {
    for (const IniKey& key : keys_) {
        if (key.GetName() == name) return key;
    }
    return EmptyKey();
}

const IniKey& IniSection::GetKeyAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return EmptyKey();
    return keys_[static_cast<size_t>(index)];
}

// A name already present is refused and the stored key stays as it was; ParseLine relies on the
// result to decide what happens to the pending comment.
bool IniSection::AddKey(std::string name, std::string value, std::string comment,
                        std::string trailingComment) {
    for (const IniKey& key : keys_) {
        if (key.GetName() == name) return false;
    }
    keys_.emplace_back(std::move(name), std::move(value), std::move(comment), std::move(trailingComment));
    return true;
}

const IniSection& IniFile::GetSection(std::string_view name) const {
    // FindSection's -1 for an unknown name is out of range for GetSectionAt, which turns it into
    // the empty section.
    return GetSectionAt(FindSection(name));
}

const IniSection& IniFile::GetSectionAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= sections_.size()) return IniSection::Empty();
    return sections_[static_cast<size_t>(index)];
}

int IniFile::FindSection(std::string_view name) const {
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].GetName() == name) return static_cast<int>(i);
    }
    return -1;
}

// What one Load carries from line to line.
struct IniFile::ParseState {
    std::string pendingComment;  // comment lines waiting for the next section or key
    std::string lastKeyName;     // name of the previous key line, for lines without "="
    // An index rather than a pointer, because adding a section may move the others in memory.
    int current = -1;            // index of the current section; -1 before the first header or key
};

// Returns 0 once the file has been read and -1 if it cannot be opened or is a folder; in that case
// path_ and the sections are unchanged.
int IniFile::Load(const std::string& path) {
    if (path.empty()) return -1;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    struct stat st {};
    // On Linux fopen can open a folder for reading, so the type has to be checked separately.
    if (!file || ::fstat(::fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    path_ = path;

    ParseState state;
    std::string line;
    char buffer[16384];
    bool atStart = true;
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        size_t pos = 0;
        if (atStart) {
            // Editors may put a UTF-8 byte order mark before the first line.
            if (got >= 3 && static_cast<unsigned char>(buffer[0]) == 0xEF &&
                static_cast<unsigned char>(buffer[1]) == 0xBB &&
                static_cast<unsigned char>(buffer[2]) == 0xBF) {
                // Left in place, the mark would become part of the first line, and a header there
                // would no longer start with "[".
                pos = 3;
            }
            atStart = false;
        }
        // A line is read in pieces of at most kMaxLineChars characters; each piece ends at a line feed.
        for (; pos < got; ++pos) {
            line.push_back(buffer[pos]);
            // The remainder of an over-long line is parsed as a line of its own.
            if (buffer[pos] == '\n' || line.size() == kMaxLineChars) {
                ParseLine(std::move(line), state);
                // A moved-from string has unspecified contents, so it is emptied explicitly before
                // the next line.
                line.clear();
            }
        }
    }
    // The last line may end without a line feed.
    if (!line.empty()) ParseLine(std::move(line), state);
    return 0;
}

// Handles one line as blank, comment, section header or key, in that order. Blank lines leave the
// state alone, so a comment still reaches a key or section further down.
void IniFile::ParseLine(std::string line, ParseState& state) {
    // The text of a line ends at its first NUL byte and before its line end.
    if (size_t nul = line.find('\0'); nul != std::string::npos) line.erase(nul);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

    std::string_view rest(line);
    const size_t start = rest.find_first_not_of(" \t");
    rest.remove_prefix(start == std::string_view::npos ? rest.size() : start);
    if (rest.empty() || rest.front() == '\r' || rest.front() == '\n') return;

    // The line is cut at its first "#" or ";"; the comment part runs to the next one.
    std::string_view body = rest;
    bool hasComment = false;
    std::string commentPart;
    // Quotes give no protection from the cut. "a=b ; c # d" yields the value "b" and the comment
    // "c", and "d" is dropped.
    if (size_t cut = rest.find_first_of("#;"); cut != std::string_view::npos) {
        hasComment = true;
        body = rest.substr(0, cut);
        std::string_view after = rest.substr(cut + 1);
        commentPart = Trimmed(after.substr(0, after.find_first_of("#;")));
    }

    const char first = rest.front();
    if (first == '#' || first == ';') {
        // Successive comment lines add up, each ended by "\r\n", until a section or an accepted
        // key takes them.
        state.pendingComment += commentPart;
        state.pendingComment += "\r\n";
        return;
    }

    if (first == '[') {
        std::string_view inner = body.substr(1);
        std::string name(inner.substr(0, inner.find(']')));
        TrimBlanks(name);
        // A repeated header continues the existing section instead of making a second one; the
        // comment lines above it are then discarded.
        int index = FindSection(name);
        if (index < 0) {
            sections_.emplace_back(std::move(name), std::move(state.pendingComment));
            index = static_cast<int>(sections_.size()) - 1;
        }
        // Set only when this header has a comment, so reopening a section with a bare header keeps
        // the earlier one.
        if (hasComment) sections_[static_cast<size_t>(index)].SetTrailingComment(std::move(commentPart));
        state.current = index;
        state.pendingComment.clear();
        return;
    }

    std::string name;
    std::string value;
    // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
    if (size_t eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        TrimBlanks(name);
        value = body.substr(eq + 1);
        state.lastKeyName = name;
    } else {
        // Without "=" the whole text is the value, under the name of the last key line. That name
        // survives section headers, and AddKey still refuses it where the current section already
        // has it.
        name = state.lastKeyName;
        value = body;
    }
    TrimBlanks(TrimWhitespace(value));
    // A line such as "=" carries nothing and is skipped; "=5" is kept under an empty name.
    if (name.empty() && value.empty()) return;

    // Keys before the first header go to "GLOBAL", which is reused if an earlier load already
    // created it.
    if (state.current < 0) {
        state.current = FindSection("GLOBAL");
        if (state.current < 0) {
            sections_.emplace_back("GLOBAL");
            state.current = static_cast<int>(sections_.size()) - 1;
        }
    }
    // The pending comment is passed as a copy, because a refused duplicate must leave it for the
    // next key; it is cleared only on success.
    if (sections_[static_cast<size_t>(state.current)].AddKey(
            std::move(name), std::move(value), state.pendingComment,
            hasComment ? std::move(commentPart) : std::string())) {
        state.pendingComment.clear();
    }
}
