#pragma once
// The program's configuration record, kept in "client.ini" of the data folder as "key:value" lines and
// rewritten whole on every save. It has one owner, the UI thread: dialogs and the main window read and
// change its fields there; other threads get copies of what they need.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Appends the line key + value + "\r\n" to a file being built. Carriage returns and line feeds of a text
// value are left out, so that no value can split its line.
void WriteConfigKey(std::string& file, std::string_view key, int32_t value);
void WriteConfigKey(std::string& file, std::string_view key, uint32_t value);
void WriteConfigKey(std::string& file, std::string_view key, std::string_view value);

class ClientConfig {
public:
    // Names of the video capture devices present (the integrator wires the platform's enumerator).
    using VideoDeviceLister = std::function<std::vector<std::string>()>;

    static constexpr const char* kFileName = "client.ini";
    static constexpr int kServerCount = 8;
    // Longest saved login password taken from a file of the older (radix-64) form.
    static constexpr size_t kMaxOldPasswordChars = 511;
    // Four-character code of the capture format: 24-bit RGB.
    static constexpr uint32_t kCaptureFormatRgb24 = 'R' | ('G' << 8) | ('B' << 16) | (uint32_t{'3'} << 24);
    // The conference server offered first when the file names none (a setting of the build).
    static const char* const kDefaultServer;

    // Sets the defaults, lists the capture devices (when a lister is given), then reads folder/client.ini.
    // A missing or unreadable file leaves the defaults.
    explicit ClientConfig(std::filesystem::path folder, VideoDeviceLister listDevices = {});
    // Saves once more.
    ~ClientConfig();
    ClientConfig(const ClientConfig&) = delete;
    ClientConfig& operator=(const ClientConfig&) = delete;

    // Writes every key in its fixed order to folder/client.ini (replaced atomically, mode 0600). The
    // passwords are written protected for the user; a stored one that could not be opened at load is
    // written back unchanged while its field stays empty. False when the file could not be written or a
    // password could not be protected (what was stored for it then stays).
    bool Save() const;

    // Fields grouped by the part of the program that owns them. Unless marked "not kept", each is a key of
    // the file (the key table in ClientConfig.cpp fixes the order of saving). Written on the UI thread
    // only; the core's threads read copies (CMeetingCore::ApplySettings).

    // The program shell and the main window.
    int32_t run_wiz = 0;
    int32_t first_run = 0;  // 1: the language below is not read; always saved as 0
    uint32_t language = 0;  // Windows language identifier; the user's default language unless stored
    std::string version;
    int32_t skin = 0;
    int32_t min_icon = 0;
    std::string help = "help.chm";
    std::string reg_url;
    std::string display_url;
    std::string wait_url;
    std::string corp_code, corp_name, user_code, user_name;  // not kept: from the command line
    std::filesystem::path folder;                            // not kept: where client.ini lives

    // Login: the server, the account, automatic login and entry.
    std::array<std::string, kServerCount> server;
    int32_t show_autoserver = 0;
    int32_t tcp_port = 2000;
    int32_t udp_port = 2001;
    uint32_t userid = 0;  // user id of the last login
    std::string pwd;      // the saved login password (protected in the file)
    int32_t auto_login = 0;
    std::string auto_meeting;
    std::string auto_loginame;
    int32_t auto_id = 0;
    int32_t forbid_auto_id = 0;
    int32_t retry_time = 0;  // reconnect attempts after a lost connection

    // The SOCKS5 proxy.
    int32_t use_proxy = 0;  // 1: log in through the SOCKS5 proxy below
    std::string proxy_addr;
    int32_t proxy_port = 0;
    std::string proxy_user;
    std::string proxy_pwd;  // protected in the file

    // The meeting.
    int32_t auto_fixsrc = 1;  // the chairman takes the main place on entry when asked to
    int32_t enter_meeting_tip = 0;
    int32_t max_flux = 2000;

    // Sound.
    int32_t udp_sound = 1;  // captured sound goes out by UDP, else as TCP meeting data
    int32_t vad = 0;
    int32_t noise_suppressor = 0;
    std::string enter_videofile = "enter.wav";
    std::string msg_videofile = "msg.wav";

    // The camera and its video.
    int32_t cap_device = 0;  // index of the capture device; 0 when not one of the devices present
    int32_t cap_width = 320;
    int32_t cap_height = 240;
    int32_t video_quality = 10;
    int32_t framerate = 8;
    int32_t keyrate = 3;
    int32_t preview_framerate = 30;
    int32_t addsystime = 0;
    int32_t dx_draw = 1;
    uint32_t cap_format = kCaptureFormatRgb24;  // not kept
    int32_t cap_device_count = 0;               // not kept
    std::vector<std::string> cap_device_names;  // not kept

    // Camera control (pan, tilt, zoom on a serial line or the USB camera).
    std::string decoder_protocol;
    std::string decoder_paudrate;
    std::string decoder_com;
    std::string decoder_addr;

    // E-mail: the SMTP server as "host" or "host:port"; empty: the recipient domain's mail exchanger.
    std::string smtp_server;
    std::string directory_host = "localhost";  // the server directory asked on UDP port 8123

    // Media files played into the meeting.
    int32_t media_quality = 10;
    int32_t media_framerate = 8;

private:
    void Load();
    // The file's text; *passwordsKept false when a password could not be protected.
    std::string SavedText(bool* passwordsKept) const;
    // A saved password of the file into password; false when it is protected and cannot be opened here.
    bool ReadPassword(std::string_view text, bool loginPassword, std::string& password);
    // The text to save for password; false when it cannot be protected (text is then what was stored).
    bool WritePassword(const std::string& password, bool loginPassword, std::string& text) const;

    // Protected passwords of the file that could not be opened (the key file missing, unusable or
    // another one): kept as they were until a new password replaces them.
    std::string keptPwd_, keptProxyPwd_;
};
