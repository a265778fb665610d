#pragma once
// An e-mail as the mail dialog sends it, and its rules: the address check, texts that may stand in a
// header, the appended footer, and sending over SMTP with libcurl (MIME: the body, then the attachments
// in number order).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// More than 6 characters, an "@" after the first character and a "." somewhere after the "@".
bool LooksLikeEmailAddress(std::string_view text);
// Blanks (spaces and tabs) at both ends removed.
std::string TrimBlanks(std::string_view text);
// False for a text holding a carriage return, line feed or another control character: it could add
// header lines of its own.
bool SafeHeaderText(std::string_view text);
// A header text in RFC 2047 form (UTF-8, base64) when it is not plain ASCII, else as it is.
std::string EncodeHeaderWord(std::string_view utf8);
// The body and the footer: three line breaks, 36 hyphens, a line break, text1, a line break, text2.
std::string MailBodyWithFooter(std::string_view body, std::string_view text1, std::string_view text2);

struct MailMessage {
    std::string from;                             // address
    std::string fromName;                         // UTF-8
    std::string to;                               // address
    std::string subject;                          // UTF-8
    std::string body;                             // UTF-8, footer included
    std::map<uint32_t, std::string> attachments;  // number -> path
};

// "host" or "host:port" of the server to hand the message to: the setting when given, else the
// recipient domain's mail exchanger on port 25 (the domain itself when it has none).
std::string MailServerFor(const std::string& setting, const std::string& recipient);

// Sends the message to server ("host" or "host:port"); false with a reason in *error. Addresses and
// names with control characters are refused before anything is sent.
bool SendMail(const MailMessage& message, const std::string& server, std::string* error);
