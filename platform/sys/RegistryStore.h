#pragma once
// The registry store: keys holding named text and integer values, kept in one file per user in the data
// folder (mode 0600, replaced atomically on every change). Key and value names compare without regard to
// ASCII case, as the system registry's do.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "sys/Export.h"

namespace plat {

class PLATFORM_API RegistryStore {
public:
    // The user's store, "registry" in the data folder, loaded on first use. A user who has no store yet
    // gets the values a fresh system holds (see SeedSystemDefaults); they are written with the first change.
    static RegistryStore& Instance();

    // A store over any file; nothing is read until Load.
    explicit RegistryStore(std::filesystem::path file);
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Reads the file, replacing what the store held. A missing file gives an empty store (true). A file
    // that is not a store is renamed to "<file>.bad" and the store starts empty (false); a line that
    // cannot be read is dropped.
    bool Load();
    // The file the store is kept in.
    const std::filesystem::path& File() const { return file_; }
    // Writes the whole store atomically. False when the file cannot be written.
    bool Save() const;
    // Fills the values a fresh system holds, without saving them.
    void SeedSystemDefaults();

    std::optional<std::string> GetText(const std::string& key, const std::string& name) const;
    std::optional<uint32_t> GetInt(const std::string& key, const std::string& name) const;
    bool HasKey(const std::string& key) const;

    // Changes are saved at once; false when saving failed (the change stays in memory).
    bool SetText(const std::string& key, const std::string& name, const std::string& value);
    bool SetInt(const std::string& key, const std::string& name, uint32_t value);
    // Creates an empty key (an existing one is kept).
    bool CreateKey(const std::string& key);
    // False when there was nothing to delete.
    bool DeleteValue(const std::string& key, const std::string& name);
    // Deletes the key with its values and every key below it.
    bool DeleteKey(const std::string& key);

private:
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Value = std::variant<std::string, uint32_t>;
    using Values = std::map<std::string, Value, NoCase>;

    const Value* Find(const std::string& key, const std::string& name) const;
    bool SetValue(const std::string& key, const std::string& name, Value value);
    std::string Serialise() const;

    std::filesystem::path file_;
    mutable std::mutex m_;
    std::map<std::string, Values, NoCase> keys_;
};

}  // namespace plat
