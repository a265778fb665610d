/*
 * Turns the text of a users file into accounts, all or nothing. Load reads the whole file and
 * hands it to Parse, which splits each line, checks the fields and gathers the accounts in a local
 * vector. The caller's vector is replaced only after the last line has passed, so a failed call
 * leaves it as it was. A message from Parse starts with the line number, and Load puts the path in
 * front of it.
 */
#include "UsersFile.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace confsrv {

namespace {

// Accepts decimal or 0x-hex that fills the whole text and is at most max; *out is written only on
// success. from_chars skips no white space and takes no sign for an unsigned type, so "+5", "-5"
// and " 5" fail. A bare "0x" is too short for the prefix test, is read as decimal and fails at the
// 'x'.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out) {
    int base = 10;
    size_t start = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    uint64_t value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || end != last || first == last || value > max) return false;
    *out = value;
    return true;
}

// Empty fields are kept: "7:ann:" gives three fields, the last one an empty password.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t colon = line.find(':', start);
        // For the last field npos - start is at least as long as the rest, and substr clamps it.
        fields.push_back(line.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return fields;
}

}  // namespace

bool UsersFile::Parse(const std::string& text, std::vector<UserAccount>* out, std::string* error) {
    std::vector<UserAccount> accounts;
    std::set<uint32_t> ids;
    std::set<std::string> names;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // an editor's.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto fields = Split(line);
        if (fields.size() < 3 || fields.size() > 4) return fail("expected id:name:password[:rights]");
        UserAccount account;
        uint64_t value = 0;
        if (!ParseNumber(fields[0], UINT32_MAX, &value) || value == 0) return fail("bad user id");
        account.id = static_cast<uint32_t>(value);
        account.name = fields[1];
        if (account.name.empty() || account.name.size() > 29) return fail("name must have 1 to 29 bytes");
        account.password = fields[2];
        if (account.password.size() > 15) return fail("password must have at most 15 bytes");
        if (fields.size() == 4) {
            if (!ParseNumber(fields[3], 255, &value)) return fail("bad rights byte");
            account.rights = static_cast<uint8_t>(value);
        }
        if (!ids.insert(account.id).second) return fail("duplicate user id");
        if (!names.insert(account.name).second) return fail("duplicate name");
        accounts.push_back(std::move(account));
    }
    *out = std::move(accounts);
    return true;
}

bool UsersFile::Load(const std::string& path, std::vector<UserAccount>* out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!Parse(text.str(), out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace confsrv
