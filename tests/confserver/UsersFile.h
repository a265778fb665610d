#pragma once
// The accounts of the test conference server, read from a users file.
//
// Format: UTF-8 or code-page text, one account per line, fields separated by ':':
//     id:name:password[:rights]
//   id        decimal user id, 1 to 4,294,967,295, unique
//   name      1 to 29 bytes, unique, no ':'
//   password  0 to 15 bytes (empty = any password is refused except an empty one), no ':'
//   rights    the rights byte of the user record (bit 0 ordinary user, bit 1 sends video,
//             bit 2 administrator), decimal or 0x-hex; 3 when left out
// Blank lines and lines starting with '#' are ignored; a carriage return before the line end is
// dropped. Any other malformed line refuses the whole file with its line number.
#include <cstdint>
#include <string>
#include <vector>

namespace confsrv {

struct UserAccount {
    uint32_t id = 0;
    std::string name;
    std::string password;
    uint8_t rights = 3;
};

class UsersFile {
public:
    // Parses text; false with a message in *error on the first bad line.
    static bool Parse(const std::string& text, std::vector<UserAccount>* out, std::string* error);
    static bool Load(const std::string& path, std::vector<UserAccount>* out, std::string* error);
};

}  // namespace confsrv
