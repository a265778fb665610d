#pragma once
// One tool library, opened by absolute path and kept open until the process ends, with its exports
// looked up by name. A library that does not open, or lacks one of the exports asked for, counts as
// missing: the caller then skips that tool.
#include <filesystem>
#include <string>

class ToolLibrary {
public:
    // Opens folder/libNAME.so; logs a line and stays closed when it cannot.
    ToolLibrary(const std::filesystem::path& folder, const std::string& name);
    bool IsOpen() const { return handle_ != nullptr; }
    // The export, or null (and the library counts as missing from then on).
    template <class Fn>
    bool Find(const char* symbol, Fn& out) {
        out = reinterpret_cast<Fn>(Lookup(symbol));
        return out != nullptr;
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    void* Lookup(const char* symbol);

    std::filesystem::path path_;
    void* handle_ = nullptr;
};
