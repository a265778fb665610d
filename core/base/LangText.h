#pragma once
// The UI text service: texts of the current language file, read from any thread. A language switch
// publishes a new immutable snapshot of the file; a reader keeps the snapshot it took until it is done.
#include <memory>
#include <string>
#include <string_view>

#include "base/IniFile.h"
#include "msg/MessageRegistry.h"

// Replaces the current language by the file of that name in the resource folder (UTF-8). Returns the
// result of IniFile::Load: -1 when the file cannot be read, and every text is then empty.
int LoadLanguageFile(const std::string& fileName);

// The language file now in use (never null; empty before the first load). The UI uses it for walks over
// whole sections (menus) and hands its path to the tool libraries.
std::shared_ptr<const IniFile> CurrentLanguageFile();

// The value of key in section of the current language file; empty when either is missing.
std::string GetLangText(std::string_view section, std::string_view key);

// A text's place in the language file, for code that chooses the text before it reads it (tables, helpers).
// Written as LangKey{"section", "key"} (or with a string constant of the same file as the section), so that
// the check of the shipped language files finds it.
struct LangKey {
    std::string_view section;
    std::string_view key;
};

inline std::string GetLangText(const LangKey& text) {
    return GetLangText(text.section, text.key);
}

// The value of key in section "wsprintf_set", where the program keeps its format texts.
std::string GetLangFormat(std::string_view key);

// A text that follows a user name or id: with a plain space in front when it begins with a Latin letter,
// digit or other ASCII sign but sentence punctuation (languages that write words apart), as it is
// otherwise. The files cannot begin a value with a
// space, since values lose their blanks at both ends.
std::string FollowingName(std::string text);

// Marks a key of "MessageBoxInfo" that is chosen before its box is shown (the check of the shipped
// language files finds the keys the code reads by this call and the ones above and below).
constexpr const char* MessageBoxKey(const char* key) {
    return key;
}

// Shows a message box with the value of key in section "MessageBoxInfo" as its text and the value of
// key + "Title" as its caption (empty when missing), in the given plat::ui style, stacked over the owner's
// window when one is given; returns the button.
int LangMessageBox(std::string_view key, unsigned style, plat::ui::Hwnd owner = {});
