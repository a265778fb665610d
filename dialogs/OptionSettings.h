#pragma once
// What the two pages of the options dialog show of the configuration and how OK writes it back, without
// windows; and the first-run step that makes the sound file names absolute.
#include <filesystem>
#include <string>

class ClientConfig;

struct GeneralTabValues {
    bool runWizard = false, minimiseHides = false, enterMeetingTip = false;
    bool autoLogin = false;
    std::string userId, password;  // shown only with automatic login
    bool autoName = false;
    std::string autoLoginName;  // shown only with the automatic name
    bool autoMeeting = false;
    std::string meetingName;
};

struct SeniorTabValues {
    static constexpr int kNoResolution = -1;
    std::string retries, tcpPort, udpPort;
    bool udpSound = false, addSysTime = false, dxDraw = false;
    int resolution = kNoResolution;  // 0: 160 x 120, 1: 320 x 240, 2: 640 x 480
    std::string enterSound, messageSound;
};

GeneralTabValues LoadGeneralTab(const ClientConfig& config);
// Unticked automatic login or name clears only its flag: the id, password and name keep their values.
void SaveGeneralTab(const GeneralTabValues& values, ClientConfig& config);
SeniorTabValues LoadSeniorTab(const ClientConfig& config);
// No resolution chosen leaves the capture size as it is.
void SaveSeniorTab(const SeniorTabValues& values, ClientConfig& config);
// The resolution items' texts ("160x120", ...), by index.
const char* ResolutionText(int index);

// On the first run the two sound names become folder + "/" + name and "first_run:" becomes 0; true when
// it did so.
bool MakeSoundPathsAbsolute(ClientConfig& config, const std::filesystem::path& folder);
