#pragma once
// The login dialog's rules that need no window: the user id's form, the list of recent servers, the
// server choices offered, and the dotted form of a chosen server's address.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kFirstUserId = 2000;

// A user id is a whole unsigned 32-bit decimal number (no sign, no blanks) of at least 2000.
bool ParseUserId(std::string_view text, uint32_t* id);

// The server becomes server0: one already listed changes places with server0 (the first match), a new
// one pushes the list down and the eighth is dropped.
void UseRecentServer(std::array<std::string, 8>& servers, const std::string& server);

// The servers offered, in order: every non-empty recent server, then findServer when it is offered and
// not yet in the list.
std::vector<std::string> ServerChoices(const std::array<std::string, 8>& servers, bool offerFindServer,
                                       const std::string& findServer);

// A window message's IPv4 address (network order: the lowest byte is the first octet) as dotted text,
// lowest byte first.
std::string DottedAddress(uint32_t addressNet);

// The sign-up address opens only when it is a web address (http:// or https://, any letter case, with
// something after it): anything else in the setting could start a program or open a local file.
bool IsWebAddress(std::string_view url);
