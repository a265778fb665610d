#pragma once
// Start-up choices of the main window that need no window: the language file for a stored language
// identifier, and the download folder emptied of slide decks.
#include <cstdint>
#include <filesystem>
#include <string>

// "lang_cn.ini" for simplified Chinese (0x804), "lang_en.ini" for English, "lang_jp.ini" for Japanese,
// "lang_ko.ini" for Korean, "lang_ccn.ini" for every other identifier.
std::string LanguageFileFor(uint32_t languageId);

// Deletes every file of the folder whose name ends in ".ppt" in any letter case (read-only ones too),
// then creates the folder if it is missing. False when the folder cannot be made.
bool PrepareDownloadFolder(const std::filesystem::path& folder);
