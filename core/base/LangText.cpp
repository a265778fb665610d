/*
 * Keeps the language file behind one atomic shared pointer. Loading fills a fresh object before
 * swapping it in, so readers never meet a half-parsed file, and the getters return copies that
 * outlive it.
 */
#include "base/LangText.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "msg/MessageBox.h"
#include "sys/Paths.h"

namespace {

std::atomic<std::shared_ptr<const IniFile>> current{std::make_shared<const IniFile>()};

}  // namespace

int LoadLanguageFile(const std::string& fileName) {
    auto file = std::make_shared<IniFile>();
    // Only a plain file name of the resource folder is taken.
    const int result = file->Load((plat::ResourceFolder() / plat::BaseName(fileName)).string());
    current.store(std::move(file));
    return result;
}

std::shared_ptr<const IniFile> CurrentLanguageFile() {
    return current.load();
}

std::string GetLangText(std::string_view section, std::string_view key) {
    return current.load()->GetSection(section).GetKey(key).GetValue();
}

std::string GetLangFormat(std::string_view key) {
    return GetLangText("wsprintf_set", key);
}

int LangMessageBox(std::string_view key, unsigned style, plat::ui::Hwnd owner) {
    // One snapshot serves text and caption, so a switch in between cannot mix languages, and the
    // section reference stays valid while the box is open.
    const std::shared_ptr<const IniFile> file = current.load();
    const IniSection& section = file->GetSection("MessageBoxInfo");
    const std::string caption = section.GetKey(std::string(key) + "Title").GetValue();
    return plat::ui::MessageBox(section.GetKey(key).GetValue(), caption, style, owner);
}

std::string FollowingName(std::string text) {
    // Unsigned, so UTF-8 lead bytes count as 128 or more and get no space: "Bob" becomes " Bob",
    // while ", Bob" stays.
    const auto first = text.empty() ? 0u : static_cast<unsigned char>(text[0]);
    const bool latin =
        first < 0x80 && std::isgraph(first) && !std::strchr(".,:;!?)", static_cast<char>(first));
    if (latin) text.insert(text.begin(), ' ');
    return text;
}
