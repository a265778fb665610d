/*
 * Collects the matching files of one folder as sorted full paths. List replaces the previous
 * result, and GetAt then hands out pointers into it, which stay valid until the next List or the
 * object's end.
 */
#include "base/FileNameList.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/StringUtil.h"

int FileNameList::List(const char* folder, const char* mask) {
    names_.clear();
    // Reported when an argument is null or nothing matches; a folder that cannot be opened
    // replaces it with its own errno.
    int error = ENOENT;
    if (folder && mask) {
        // "*.*" is the customary mask for every file, dotted or not.
        const char* pattern = std::strcmp(mask, "*.*") == 0 ? "*" : mask;
        std::string base = folder;
        if (!base.empty() && !EndsWithBackslash(folder)) base += '/';
        if (DIR* dir = ::opendir(folder)) {
            while (dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                // FNM_NOESCAPE makes a backslash in the mask an ordinary character.
                if (::fnmatch(pattern, entry->d_name, FNM_NOESCAPE | FNM_CASEFOLD) != 0) continue;
                std::string path = base + entry->d_name;
                struct stat st;
                // stat follows links: a link to a file is listed, while one to a folder or to
                // nothing is skipped.
                if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
                names_.push_back(std::move(path));
            }
            ::closedir(dir);
        } else {
            error = errno;
        }
    }
    if (names_.empty()) {
        std::printf("Invalid File Handle. GetLastError reports %d\n", error);
        return 0;
    }
    std::stable_sort(names_.begin(), names_.end(), [](const std::string& a, const std::string& b) {
        // Length first puts "img2" before "img10", which byte order alone would reverse.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return 1;
}

const char* FileNameList::GetAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return names_[static_cast<size_t>(index)].c_str();
}
