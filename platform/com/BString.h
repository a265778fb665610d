#pragma once
// The string type of component interfaces: UTF-8 text with its length, which may hold zero bytes. The
// callee reads it during the call and copies what it keeps.
#include <string>
#include <string_view>

namespace plat::com {

class BString {
public:
    BString() = default;
    BString(std::string_view text) : text_(text) {}         // NOLINT: converts like the system's string
    BString(const char* text) : text_(text ? text : "") {}  // NOLINT
    const char* c_str() const { return text_.c_str(); }
    size_t Length() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }
    std::string_view View() const { return text_; }
    friend bool operator==(const BString&, const BString&) = default;

private:
    std::string text_;
};

using BSTR = const BString&;

}  // namespace plat::com
