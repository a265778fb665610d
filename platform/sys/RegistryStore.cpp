/*
 * Keeps a tree of named text and 32-bit integer values in memory and mirrors it in one text file.
 * Instance builds the shared store and loads the file once; after that, lookups are answered from
 * keys_ alone. Each setter or deletion that changes keys_ writes the whole map out again through
 * Serialise and WritePrivateFileAtomic. The mutex m_ guards keys_ and is held across the file
 * write too, so writes from several threads reach the disk in the order of their changes.
 */
#include "sys/RegistryStore.h"

#include <cerrno>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "sys/Paths.h"

namespace plat {

namespace {

// Load compares the file's first line with this text exactly, so after a change here existing
// files would be set aside as bad.
constexpr const char* kHeader = "parlevo-registry 1";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keys are written with '\' between their parts; leading and trailing separators do not count.
std::string NormaliseKey(const std::string& key) {
    // "\A\B\" becomes "A\B". A key of separators alone becomes empty, which the callers take as no
    // key; doubled separators inside stay.
    size_t b = key.find_first_not_of('\\');
    if (b == std::string::npos) return {};
    size_t e = key.find_last_not_of('\\');
    return key.substr(b, e - b + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// True for the key itself and every key below it.
bool IsAtOrBelow(const std::string& key, const std::string& parent) {
    // For the parent "A\B" the key "a\b\c" matches, but "A\BC" does not, since the character after
    // the parent's length is no separator. An empty parent matches nothing, because stored keys
    // never start with a separator.
    if (key.size() > parent.size() && key[parent.size()] != '\\') return false;
    return EqualNoCase(std::string_view(key).substr(0, parent.size()), parent);
}

// Fields are separated by tabs and records by newlines, so those (every control byte) and '%' itself
// are written as %XX.
std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // Unsigned, so that bytes above 127 give no negative index. A tab becomes %09 and '%' becomes
    // %25; bytes above 127 are written as they are.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both hex digits must be there: "%4" at the end makes the whole field invalid.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Empty fields are kept: a record that ends in a tab has an empty last field, which is how an
// empty text value comes back.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::optional<uint32_t> ParseU32(const std::string& s) {
    // At most ten digits, so the 64-bit sum cannot overflow; the range check below then accepts
    // 4294967295 and refuses 4294967296.
    if (s.empty() || s.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

}  // namespace

// Orders by lower-cased bytes, and a name comes before any longer name that starts with it. Names
// that differ only in ASCII case are equal here.
bool RegistryStore::NoCase::operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(Lower(a[i])),
                      y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

RegistryStore& RegistryStore::Instance() {
    // The static is initialised once even when several threads come first together. The store is
    // never deleted, so it stays usable while other static objects are destroyed at exit.
    static RegistryStore* store = [] {
        std::filesystem::path folder = DataFolder();
        // Without a data folder the store lives in memory only: never a file of the working directory.
        auto* s = new RegistryStore(folder.empty() ? std::filesystem::path() : folder / "registry");
        std::error_code ec;
        // Needed because Load also returns true for a missing file. Defaults are thus added for a
        // new store and after a failed load, but not to a file that loaded well.
        bool fresh = !std::filesystem::exists(s->file_, ec);
        if (!s->Load() || fresh) s->SeedSystemDefaults();
        return s;
    }();
    return *store;
}

RegistryStore::RegistryStore(std::filesystem::path file) : file_(std::move(file)) {}

void RegistryStore::SeedSystemDefaults() {
    std::lock_guard lk(m_);
    // The drawing layer here (wxWidgets) offers everything the display code asks of the system's
    // DirectX 9, so a fresh system reports that version.
    auto& directX = keys_["SOFTWARE\\Microsoft\\DirectX"];
    // try_emplace leaves an existing value alone. The default is only in memory until a later
    // change or Save writes the file.
    directX.try_emplace("Version", std::string("4.09.00.0904"));
}

bool RegistryStore::Load() {
    std::lock_guard lk(m_);
    keys_.clear();
    std::string content;
    // errno comes from ReadRegularFile. A missing file is a valid empty store; any other read
    // error is a failure.
    if (!ReadRegularFile(file_, &content)) return errno == ENOENT;
    std::istringstream in(content);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        // An empty file or one with another header is renamed, so that the next write does not
        // destroy its content.
        std::filesystem::path bad = file_;
        bad += ".bad";
        std::error_code ec;
        std::filesystem::rename(file_, bad, ec);
        return false;
    }
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitTabs(line);
        // A damaged record is skipped alone, and the records after it still load.
        if (f.size() < 2) continue;
        std::optional<std::string> key = Unescape(f[1]);
        if (!key || NormaliseKey(*key).empty()) continue;
        std::string k = NormaliseKey(*key);
        if (f[0] == "key" && f.size() == 2) {
            // The index alone creates the key, which is how a key without values is restored.
            keys_[k];
        } else if (f.size() == 4 && (f[0] == "text" || f[0] == "int")) {
            std::optional<std::string> name = Unescape(f[2]);
            if (!name) continue;
            if (f[0] == "int") {
                std::optional<uint32_t> v = ParseU32(f[3]);
                if (v) keys_[k][*name] = *v;
            } else if (std::optional<std::string> v = Unescape(f[3])) {
                keys_[k][*name] = *v;
            }
        }
    }
    return true;
}

// Takes no lock itself: the caller must hold m_. Each key gets its own record ahead of its values,
// so that keys without values are kept.
std::string RegistryStore::Serialise() const {
    std::ostringstream out;
    out << kHeader << '\n';
    for (const auto& [key, values] : keys_) {
        out << "key\t" << Escape(key) << '\n';
        for (const auto& [name, value] : values) {
            if (const auto* text = std::get_if<std::string>(&value))
                out << "text\t" << Escape(key) << '\t' << Escape(name) << '\t' << Escape(*text) << '\n';
            else
                out << "int\t" << Escape(key) << '\t' << Escape(name) << '\t' << std::get<uint32_t>(value)
                    << '\n';
        }
    }
    return out.str();
}

bool RegistryStore::Save() const {
    std::lock_guard lk(m_);
    return WritePrivateFileAtomic(file_, Serialise());
}

// The pointer leads into keys_ and is good only while m_ is held, so the getters copy the value
// before they unlock.
const RegistryStore::Value* RegistryStore::Find(const std::string& key, const std::string& name) const {
    auto k = keys_.find(NormaliseKey(key));
    if (k == keys_.end()) return nullptr;
    auto v = k->second.find(name);
    return v == k->second.end() ? nullptr : &v->second;
}

std::optional<std::string> RegistryStore::GetText(const std::string& key, const std::string& name) const {
    std::lock_guard lk(m_);
    const Value* v = Find(key, name);
    // A value of the other type reads as missing; nothing is converted.
    if (!v || !std::holds_alternative<std::string>(*v)) return std::nullopt;
    return std::get<std::string>(*v);
}

std::optional<uint32_t> RegistryStore::GetInt(const std::string& key, const std::string& name) const {
    std::lock_guard lk(m_);
    const Value* v = Find(key, name);
    if (!v || !std::holds_alternative<uint32_t>(*v)) return std::nullopt;
    return std::get<uint32_t>(*v);
}

bool RegistryStore::HasKey(const std::string& key) const {
    std::lock_guard lk(m_);
    // Parents are not implied: setting a value under "A\B" does not make "A" exist.
    return keys_.count(NormaliseKey(key)) != 0;
}

bool RegistryStore::SetValue(const std::string& key, const std::string& name, Value value) {
    std::string k = NormaliseKey(key);
    if (k.empty()) return false;
    std::lock_guard lk(m_);
    keys_[k][name] = std::move(value);
    // Written directly because Save would take m_ again. If the write fails, the result is false
    // but the new value stays in memory and later reads return it.
    return WritePrivateFileAtomic(file_, Serialise());
}

bool RegistryStore::SetText(const std::string& key, const std::string& name, const std::string& value) {
    return SetValue(key, name, value);
}

bool RegistryStore::SetInt(const std::string& key, const std::string& name, uint32_t value) {
    return SetValue(key, name, value);
}

bool RegistryStore::CreateKey(const std::string& key) {
    std::string k = NormaliseKey(key);
    if (k.empty()) return false;
    std::lock_guard lk(m_);
    // A key that exists already is a success and causes no write.
    if (keys_.count(k)) return true;
    keys_[k];
    return WritePrivateFileAtomic(file_, Serialise());
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
    std::lock_guard lk(m_);
    auto k = keys_.find(NormaliseKey(key));
    // False without a write when there was nothing to delete.
    if (k == keys_.end() || k->second.erase(name) == 0) return false;
    return WritePrivateFileAtomic(file_, Serialise());
}

bool RegistryStore::DeleteKey(const std::string& key) {
    std::string k = NormaliseKey(key);
    std::lock_guard lk(m_);
    bool any = false;
    // The whole map is walked because a sibling such as "A\B-x" can sort between "A\B" and
    // "A\B\C". erase returns the next entry, so the iterator stays valid.
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (IsAtOrBelow(it->first, k)) {
            it = keys_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any && WritePrivateFileAtomic(file_, Serialise());
}

}  // namespace plat
