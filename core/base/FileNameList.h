#pragma once
// The files of one folder that match a mask, as full paths sorted shorter first, equal lengths by bytes.
#include <string>
#include <vector>

class FileNameList {
public:
    // Empties the list and fills it with folder + "/" + name for each file (not folder) of folder whose
    // name matches mask ('*' and '?' wildcards, without regard to ASCII case; "*.*" matches every name).
    // 1 when something matched; 0 otherwise, after a line on the standard output.
    int List(const char* folder, const char* mask);
    // The index-th path; null when index is out of range.
    const char* GetAt(int index) const;
    int Count() const { return static_cast<int>(names_.size()); }

private:
    std::vector<std::string> names_;
};
