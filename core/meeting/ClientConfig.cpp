#include "meeting/ClientConfig.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <variant>

#include "base/AppLogger.h"
#include "base/Radix64Codec.h"
#include "sys/Paths.h"
#include "sys/Protect.h"
#include "sys/UserLanguage.h"

#ifndef PARLEVO_DEFAULT_SERVER
#define PARLEVO_DEFAULT_SERVER "localhost"
#endif

const char* const ClientConfig::kDefaultServer = PARLEVO_DEFAULT_SERVER;

namespace {

// How a field is read and written beyond its plain type.
enum class Special { None, FirstRun, Language, LoginPassword, ProxyPassword, Port };

struct Field {
    const char* key;
    std::variant<int32_t ClientConfig::*, uint32_t ClientConfig::*, std::string ClientConfig::*> member;
    Special special = Special::None;
};

// Every key in the order of saving, which puts each key before the longer keys that contain it
// ("pwd:" before "proxy_pwd:", "framerate:" before "preview_framerate:"), so a saved file reads back
// right although a key matches wherever its text stands in a line. The servers follow.
// clang-format off
const Field kFields[] = {
    {"cap_device:", &ClientConfig::cap_device},
    {"cap_width:", &ClientConfig::cap_width},
    {"cap_height:", &ClientConfig::cap_height},
    {"userid:", &ClientConfig::userid},
    {"run_wiz:", &ClientConfig::run_wiz},
    {"first_run:", &ClientConfig::first_run, Special::FirstRun},
    {"language:", &ClientConfig::language, Special::Language},
    {"version:", &ClientConfig::version},
    {"tcp_port:", &ClientConfig::tcp_port, Special::Port},
    {"udp_port:", &ClientConfig::udp_port, Special::Port},
    {"auto_login:", &ClientConfig::auto_login},
    {"auto_meeting:", &ClientConfig::auto_meeting},
    {"auto_loginame:", &ClientConfig::auto_loginame},
    {"auto_id:", &ClientConfig::auto_id},
    {"skin:", &ClientConfig::skin},
    {"video_quality:", &ClientConfig::video_quality},
    {"framerate:", &ClientConfig::framerate},
    {"keyrate:", &ClientConfig::keyrate},
    {"use_proxy:", &ClientConfig::use_proxy},
    {"udp_sound:", &ClientConfig::udp_sound},
    {"auto_fixsrc:", &ClientConfig::auto_fixsrc},
    {"retry_time:", &ClientConfig::retry_time},
    {"decoder_protocol:", &ClientConfig::decoder_protocol},
    {"decoder_paudrate:", &ClientConfig::decoder_paudrate},
    {"decoder_com:", &ClientConfig::decoder_com},
    {"decoder_addr:", &ClientConfig::decoder_addr},
    {"min_icon:", &ClientConfig::min_icon},
    {"addsystime:", &ClientConfig::addsystime},
    {"enter_videofile:", &ClientConfig::enter_videofile},
    {"msg_videofile:", &ClientConfig::msg_videofile},
    {"dx_draw:", &ClientConfig::dx_draw},
    {"max_flux:", &ClientConfig::max_flux},
    {"enter_meeting_tip:", &ClientConfig::enter_meeting_tip},
    {"reg_url:", &ClientConfig::reg_url},
    {"preview_framerate:", &ClientConfig::preview_framerate},
    {"help:", &ClientConfig::help},
    {"show_autoserver:", &ClientConfig::show_autoserver},
    {"forbid_auto_id:", &ClientConfig::forbid_auto_id},
    {"vad:", &ClientConfig::vad},
    {"noise_suppressor:", &ClientConfig::noise_suppressor},
    {"media_quality:", &ClientConfig::media_quality},
    {"media_framerate:", &ClientConfig::media_framerate},
    {"display_url:", &ClientConfig::display_url},
    {"wait_url:", &ClientConfig::wait_url},
    {"smtp_server:", &ClientConfig::smtp_server},
    {"directory_host:", &ClientConfig::directory_host},
    {"pwd:", &ClientConfig::pwd, Special::LoginPassword},
    {"proxy_addr:", &ClientConfig::proxy_addr},
    {"proxy_port:", &ClientConfig::proxy_port, Special::Port},
    {"proxy_user:", &ClientConfig::proxy_user},
    {"proxy_pwd:", &ClientConfig::proxy_pwd, Special::ProxyPassword},
};
// clang-format on

std::string ServerKey(int index) {
    return "server" + std::to_string(index) + ":";
}

// Lines split at line feeds, one carriage return before a line feed dropped; text after the last line
// feed is one more line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The rest of the first line (in file order) that contains key anywhere; lines holding ";" do not count.
std::optional<std::string_view> FindValue(const std::vector<std::string_view>& lines, std::string_view key) {
    for (std::string_view line : lines) {
        if (line.find(';') != std::string_view::npos) continue;
        if (size_t at = line.find(key); at != std::string_view::npos) return line.substr(at + key.size());
    }
    return std::nullopt;
}

// Exactly a decimal integer of the target type: an optional sign, digits, nothing else.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    const size_t firstDigit = (!plus && std::is_signed_v<T> && !text.empty() && text.front() == '-') ? 1 : 0;
    if (text.size() <= firstDigit || text[firstDigit] < '0' || text[firstDigit] > '9') return false;
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// A saved login password of the older form: the radix-64 text of the password.
std::string DecodeOldPassword(std::string_view text) {
    std::vector<char> bytes(text.size() / 4 * 3 + 1);
    int length = static_cast<int>(text.size());
    if (text.size() > INT32_MAX / 2 || !Radix64Codec().Decode(std::string(text).c_str(), bytes.data(),
                                                              &length, static_cast<int>(bytes.size()))) {
        return {};
    }
    std::string password(bytes.data(), static_cast<size_t>(length));
    password = password.substr(0, password.find('\0'));
    if (password.size() > ClientConfig::kMaxOldPasswordChars)
        password.resize(ClientConfig::kMaxOldPasswordChars);
    return password;
}

bool IsPasswordField(const Field& field) {
    return field.special == Special::LoginPassword || field.special == Special::ProxyPassword;
}

// What follows the "sbx1$" prefix of a protected password.
constexpr const char* kProtectedAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

}  // namespace

void WriteConfigKey(std::string& file, std::string_view key, int32_t value) {
    WriteConfigKey(file, key, std::string_view(std::to_string(value)));
}

void WriteConfigKey(std::string& file, std::string_view key, uint32_t value) {
    WriteConfigKey(file, key, std::string_view(std::to_string(value)));
}

void WriteConfigKey(std::string& file, std::string_view key, std::string_view value) {
    file += key;
    for (char c : value) {
        if (c != '\r' && c != '\n') file += c;
    }
    file += "\r\n";
}

ClientConfig::ClientConfig(std::filesystem::path folderPath, VideoDeviceLister listDevices)
    : language(plat::DefaultUserLanguageId()), folder(std::move(folderPath)) {
    server[0] = kDefaultServer;
    if (listDevices) {
        cap_device_names = listDevices();
        cap_device_count = static_cast<int32_t>(cap_device_names.size());
    }
    Load();
}

ClientConfig::~ClientConfig() {
    Save();
}

void ClientConfig::Load() {
    std::string text;
    // Never a client.ini of whatever the current folder is; a FIFO in its place is not waited on.
    if (!folder.empty() && !plat::ReadRegularFile(folder / kFileName, &text)) text.clear();
    const std::vector<std::string_view> lines = SplitLines(text);

    bool unopened = false;
    for (const Field& field : kFields) {
        if (field.special == Special::Language && first_run == 1) continue;
        std::optional<std::string_view> value = FindValue(lines, field.key);
        if (!value) continue;
        if (IsPasswordField(field)) {
            unopened |= !ReadPassword(*value, field.special == Special::LoginPassword,
                                      this->*std::get<std::string ClientConfig::*>(field.member));
            continue;
        }
        if (field.special == Special::Port) {
            // A port number outside 1..65535 would wrap to another port: the default stays.
            int32_t port = 0;
            if (ParseNumber(*value, port) && port >= kLowestPort && port <= kHighestPort)
                this->*std::get<int32_t ClientConfig::*>(field.member) = port;
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    this->*member = std::string(*value);
                } else {
                    ParseNumber(*value, this->*member);
                }
            },
            field.member);
    }
    for (int i = 0; i < kServerCount; ++i) {
        if (auto value = FindValue(lines, ServerKey(i))) server[static_cast<size_t>(i)] = std::string(*value);
    }
    if (server[0].empty()) server[0] = kDefaultServer;
    if (unopened) {
        AppLogger::Instance().Printf(
            "Saved passwords in %s cannot be opened with user.key (missing, unusable or another key); "
            "they stay stored as they are.",
            kFileName);
    }
    // A device index that is not one of the devices present selects the first.
    if (cap_device < 0 || cap_device >= cap_device_count) cap_device = 0;
}

bool ClientConfig::ReadPassword(std::string_view text, bool loginPassword, std::string& password) {
    std::string& kept = loginPassword ? keptPwd_ : keptProxyPwd_;
    kept.clear();
    if (!plat::IsProtectedText(text)) {
        password = loginPassword ? DecodeOldPassword(text) : std::string(text);
        return true;
    }
    if (std::optional<std::string> opened = plat::UnprotectForUser(text)) {
        password = std::move(*opened);
        return true;
    }
    password.clear();
    // Kept as stored, so that a key file that works again brings the password back; only a text of the
    // protected form's alphabet, which cannot pose as another key when written back.
    const bool sealedForm = text.find_first_not_of(kProtectedAlphabet, 5) == std::string_view::npos;
    if (sealedForm) kept.assign(text);
    return false;
}

bool ClientConfig::WritePassword(const std::string& password, bool loginPassword, std::string& text) const {
    const std::string& kept = loginPassword ? keptPwd_ : keptProxyPwd_;
    if (password.empty()) {
        text = kept;
        return true;
    }
    // Never the clear text: a password that cannot be protected leaves what is stored.
    std::optional<std::string> sealed = plat::ProtectForUser(password);
    text = sealed ? std::move(*sealed) : kept;
    return sealed.has_value();
}

std::string ClientConfig::SavedText(bool* passwordsKept) const {
    std::vector<std::string> keys;
    for (const Field& field : kFields) keys.emplace_back(field.key);
    for (int i = 0; i < kServerCount; ++i) keys.push_back(ServerKey(i));

    // A text that holds the text of a key saved after it would be read back as that key's value (a key
    // matches anywhere in a line); so would one that holds an earlier key whose own line holds ";" (the
    // reader skips that line). Such a text is not kept.
    std::vector<std::string_view> skippedKeys;
    auto safeText = [&](size_t index, std::string_view value) -> std::string_view {
        std::string joined;
        WriteConfigKey(joined, "", value);  // as it will stand in the file
        auto holds = [&](std::string_view key) { return joined.find(key) != std::string::npos; };
        for (size_t later = index + 1; later < keys.size(); ++later) {
            if (holds(keys[later])) return {};
        }
        for (std::string_view earlier : skippedKeys) {
            if (holds(earlier)) return {};
        }
        if (joined.find(';') != std::string::npos) skippedKeys.push_back(keys[index]);
        return value;
    };

    std::string file;
    for (size_t i = 0; i < std::size(kFields); ++i) {
        const Field& field = kFields[i];
        if (field.special == Special::FirstRun) {
            WriteConfigKey(file, field.key, int32_t{0});
        } else if (IsPasswordField(field)) {
            std::string text;
            if (!WritePassword(this->*std::get<std::string ClientConfig::*>(field.member),
                               field.special == Special::LoginPassword, text))
                *passwordsKept = false;
            WriteConfigKey(file, field.key, text);
        } else {
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(this->*member)>, std::string>) {
                        WriteConfigKey(file, field.key, safeText(i, this->*member));
                    } else {
                        WriteConfigKey(file, field.key, this->*member);
                    }
                },
                field.member);
        }
    }
    for (size_t i = 0; i < kServerCount; ++i) {
        WriteConfigKey(file, keys[std::size(kFields) + i], safeText(std::size(kFields) + i, server[i]));
    }
    return file;
}

bool ClientConfig::Save() const {
    if (folder.empty()) return false;
    bool passwordsKept = true;
    const bool written = plat::WritePrivateFileAtomic(folder / kFileName, SavedText(&passwordsKept));
    return written && passwordsKept;
}
