#pragma once
// Reader of sectioned INI files (language files and the tool libraries' text tables): keeps sections,
// keys and comments in file order; a lookup that finds nothing yields a shared, always empty record.
#include <string>
#include <string_view>
#include <vector>

// Removes spaces and tabs at both ends of text, in place; returns text.
std::string& TrimBlanks(std::string& text);
// Removes spaces, tabs, carriage returns and line feeds at both ends of text, in place; returns text.
std::string& TrimWhitespace(std::string& text);

class IniKey {
public:
    IniKey() = default;
    IniKey(std::string name, std::string value, std::string comment = {}, std::string trailingComment = {});

    const std::string& GetName() const { return name_; }
    const std::string& GetValue() const { return value_; }
    // Comment lines read before the key line, each followed by "\r\n".
    const std::string& GetComment() const { return comment_; }
    // The comment written after the value on the same line.
    const std::string& GetTrailingComment() const { return trailingComment_; }

private:
    std::string name_;
    std::string value_;
    std::string comment_;
    std::string trailingComment_;
};

class IniSection {
public:
    IniSection() = default;
    explicit IniSection(std::string name, std::string comment = {});

    // The key whose name equals name exactly (case-sensitive), else the shared empty key.
    const IniKey& GetKey(std::string_view name) const;
    // The key at that position, else the shared empty key.
    const IniKey& GetKeyAt(int index) const;
    int GetKeyCount() const { return static_cast<int>(keys_.size()); }
    // Appends a key unless one of that name exists (which then keeps its value). True when added.
    bool AddKey(std::string name, std::string value, std::string comment = {},
                std::string trailingComment = {});

    const std::string& GetName() const { return name_; }
    // Comment lines read before the section header, each followed by "\r\n".
    const std::string& GetComment() const { return comment_; }
    // The comment written after the header on the same line.
    const std::string& GetTrailingComment() const { return trailingComment_; }
    void SetTrailingComment(std::string comment) { trailingComment_ = std::move(comment); }

    static const IniSection& Empty();

private:
    std::string name_;
    std::string comment_;
    std::string trailingComment_;
    std::vector<IniKey> keys_;
};

class IniFile {
public:
    // Longest piece of a line read at once; a longer line is read as several lines.
    static constexpr size_t kMaxLineChars = 2047;

    // Remembers path and parses the file into the sections already held (no Clear first).
    // -1 when path is empty or the file cannot be opened (nothing changes then), else 0.
    int Load(const std::string& path);
    void Clear() { sections_.clear(); }

    // The section whose name equals name exactly (case-sensitive), else the shared empty section.
    // References stay valid until the next Load or Clear.
    const IniSection& GetSection(std::string_view name) const;
    const IniSection& GetSectionAt(int index) const;
    int GetSectionCount() const { return static_cast<int>(sections_.size()); }
    const std::string& GetPath() const { return path_; }

private:
    struct ParseState;
    void ParseLine(std::string line, ParseState& state);
    int FindSection(std::string_view name) const;

    std::string path_;
    std::vector<IniSection> sections_;
};
