/*
 * Picks a language file by splitting the identifier, and clears old decks from the download folder
 * before making sure it exists.
 */
#include "StartupRules.h"

#include <system_error>

#include "base/FileNameList.h"

std::string LanguageFileFor(uint32_t languageId) {
    // The low 10 bits are the primary language and the rest the sublanguage: 0x804 gives 4 and 2,
    // while 0x404 gives 4 and 1 and so falls through to the last file.
    const uint32_t primary = languageId & 0x3FF;
    const uint32_t sub = languageId >> 10;
    if (primary == 4 && sub == 2) return "lang_cn.ini";
    if (primary == 9) return "lang_en.ini";
    if (primary == 17) return "lang_jp.ini";
    if (primary == 18) return "lang_ko.ini";
    return "lang_ccn.ini";
}

bool PrepareDownloadFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        FileNameList decks;
        if (decks.List(folder.string().c_str(), "*.ppt")) {
            for (int i = 0; i < decks.Count(); ++i) {
                const fs::path file = decks.GetAt(i);
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                                ec);
                // Errors here are not reported: a deck that cannot be deleted stays, and the
                // result depends only on the folder existing at the end.
                fs::remove(file, ec);
            }
        }
    }
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}
