/*
 * Checks and encodes the texts of an e-mail, finds a server for it and sends it through libcurl.
 * MailServerFor gives the server string that SendMail puts into its smtp URL. SendMail first
 * refuses unsuitable header texts and addresses, then builds the envelope, the headers and the
 * MIME parts, and performs the transfer while blocking the caller. The body is sent as given, so a
 * footer must have been added beforehand with MailBodyWithFooter.
 */
#include "MailMessage.h"

#include <arpa/nameser.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <resolv.h>

#include <memory>

bool LooksLikeEmailAddress(std::string_view t) {
    if (t.size() <= 6) return false;
    const size_t at = t.find('@');
    return at != std::string_view::npos && at >= 1 && t.find('.', at + 1) != std::string_view::npos;
}

std::string TrimBlanks(std::string_view t) {
    const size_t first = t.find_first_not_of(" \t");
    // A text of blanks alone ends here, so the search from the end below is sure to find a
    // character.
    if (first == std::string_view::npos) return {};
    return std::string(t.substr(first, t.find_last_not_of(" \t") - first + 1));
}

bool SafeHeaderText(std::string_view t) {
    // The bytes are read as unsigned: as signed values, UTF-8 bytes from 0x80 up would be negative
    // and count as control characters.
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string EncodeHeaderWord(std::string_view utf8) {
    bool plain = true;
    for (unsigned char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
    // Plain ASCII containing "=?" is encoded as well, since a mail reader could otherwise take it
    // for an encoded word and decode it.
    if (plain && utf8.find("=?") == std::string_view::npos) return std::string(utf8);
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "=?UTF-8?B?";
    size_t i = 0;
    for (; i + 2 < utf8.size(); i += 3) {
        const uint32_t v = (uint8_t(utf8[i]) << 16) | (uint8_t(utf8[i + 1]) << 8) | uint8_t(utf8[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
    }
    // One or two bytes are left over and padded with "=" to four digits. The two bytes of "é", C3
    // A9, give v = 0xC3A900 and the digits 48, 58 and 36, thus "w6k="; a single byte gives two
    // digits and "==".
    if (i < utf8.size()) {
        const bool two = i + 1 < utf8.size();
        const uint32_t v = (uint8_t(utf8[i]) << 16) | (two ? uint8_t(utf8[i + 1]) << 8 : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out + "?=";
}

std::string MailBodyWithFooter(std::string_view body, std::string_view text1, std::string_view text2) {
    return std::string(body) + "\r\n\r\n\r\n" + std::string(36, '-') + "\r\n" + std::string(text1) + "\r\n" +
           std::string(text2);
}

std::string MailServerFor(const std::string& setting, const std::string& recipient) {
    // A setting is returned trimmed but otherwise unchanged; port 25 is appended only to a server
    // found below.
    if (!TrimBlanks(setting).empty()) return TrimBlanks(setting);
    const std::string domain = recipient.substr(recipient.find('@') + 1);
    unsigned char answer[NS_PACKETSZ * 4];
    const int length = res_query(domain.c_str(), ns_c_in, ns_t_mx, answer, sizeof answer);
    std::string best = domain;
    if (length > 0) {
        ns_msg msg;
        if (ns_initparse(answer, length, &msg) == 0) {
            // This start value lies above every 16-bit preference, so the first readable MX record
            // replaces the bare domain. The lowest preference wins and the earlier record wins a
            // tie: of 20, 10, 10 the second is taken.
            int bestPreference = 1 << 16;
            for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
                ns_rr rr;
                if (ns_parserr(&msg, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_mx) continue;
                char name[NS_MAXDNAME];
                const int preference = ns_get16(ns_rr_rdata(rr));
                // MX data is a two-byte preference followed by the host name, hence the + 2. The
                // name may be compressed with pointers to other parts of the answer, so dn_expand
                // needs the bounds of the whole message.
                if (dn_expand(ns_msg_base(msg), ns_msg_end(msg), ns_rr_rdata(rr) + 2, name, sizeof name) < 0)
                    continue;
                if (preference < bestPreference) {
                    bestPreference = preference;
                    best = name;
                }
            }
        }
    }
    return best + ":25";
}

bool SendMail(const MailMessage& m, const std::string& server, std::string* error) {
    for (const std::string* field : {&m.from, &m.fromName, &m.to, &m.subject}) {
        if (!SafeHeaderText(*field)) {
            *error = "a control character in an address, name or subject";
            return false;
        }
    }
    // These characters could close the angle brackets put around the addresses below or start a
    // second address.
    if (!LooksLikeEmailAddress(m.to) || m.to.find_first_of("<>,; \"") != std::string::npos ||
        m.from.find_first_of("<>,; \"") != std::string::npos) {
        *error = "not an e-mail address";
        return false;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        *error = "libcurl could not start";
        return false;
    }
    CURL* c = curl.get();
    const std::string url = "smtp://" + server;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    const std::string mailFrom = "<" + m.from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + m.to + ">").c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);

    curl_slist* headers = nullptr;
    std::string from = "From: ";
    if (!m.fromName.empty()) {
        const std::string name = EncodeHeaderWord(m.fromName);
        from += name == m.fromName ? "\"" + name + "\" " : name + " ";
    }
    from += "<" + m.from + ">";
    for (const std::string& h : {from, "To: <" + m.to + ">", "Subject: " + EncodeHeaderWord(m.subject),
                                 std::string("X-Priority: 3")})
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    curl_mime* mime = curl_mime_init(c);
    curl_mimepart* text = curl_mime_addpart(mime);
    curl_mime_data(text, m.body.data(), m.body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // Base64 keeps UTF-8 text and long lines within what any SMTP server accepts.
    curl_mime_encoder(text, "base64");
    bool ok = true;
    for (const auto& [number, path] : m.attachments) {
        if (path.empty()) continue;
        curl_mimepart* part = curl_mime_addpart(mime);
        if (curl_mime_filedata(part, path.c_str()) != CURLE_OK) {
            *error = "an attachment cannot be read: " + path;
            ok = false;
            // Leaves the loop rather than the function, so that the MIME tree and both lists are
            // still freed; nothing has been sent yet.
            break;
        }
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    if (ok) {
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) {
            *error = curl_easy_strerror(rc);
            ok = false;
        }
    }
    // The curl handle does not own the MIME tree or the lists, so they are freed here whether or
    // not the transfer succeeded. The handle itself is released when curl goes out of scope.
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_slist_free_all(recipients);
    return ok;
}
