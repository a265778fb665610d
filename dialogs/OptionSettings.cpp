/*
 * Translates between the configuration and the plain values shown on the two option pages. Each
 * Load function has a Save counterpart working on the same fields; numbers pass through the edits
 * as text, and switches are stored as 1 or 0, with only an exact 1 loading as on. Nothing here
 * writes the configuration to disk, so the caller has to save it.
 */
#include "OptionSettings.h"

#include "MeetingRoleGrid.h"
#include "meeting/ClientConfig.h"

namespace {

// The position in this table is the resolution value the senior page works with, so reordering the
// rows changes what an index means.
constexpr struct {
    int width, height;
    const char* text;
} kResolutions[] = {{160, 120, "160x120"}, {320, 240, "320x240"}, {640, 480, "640x480"}};

int32_t Flag(bool on) {
    return on ? 1 : 0;
}

// Text that is not a number becomes 0, and "-1" comes back as -1 through the 32-bit wrap.
int32_t Number(const std::string& text) {
    return static_cast<int32_t>(DecimalOfEdit(text));
}

}  // namespace

GeneralTabValues LoadGeneralTab(const ClientConfig& c) {
    GeneralTabValues v;
    v.runWizard = c.run_wiz == 1;
    v.minimiseHides = c.min_icon == 1;
    v.enterMeetingTip = c.enter_meeting_tip == 1;
    v.autoLogin = c.auto_login == 1;
    if (v.autoLogin) {
        v.userId = std::to_string(c.userid);
        v.password = c.pwd;
    }
    v.autoName = c.auto_id == 1;
    if (v.autoName) v.autoLoginName = c.auto_loginame;
    // The meeting has no switch of its own: a non-empty name means on. Saving with the box off
    // therefore empties the name, and a ticked box with an empty name loads as off.
    v.autoMeeting = !c.auto_meeting.empty();
    v.meetingName = c.auto_meeting;
    return v;
}

void SaveGeneralTab(const GeneralTabValues& v, ClientConfig& c) {
    c.run_wiz = Flag(v.runWizard);
    c.min_icon = Flag(v.minimiseHides);
    c.enter_meeting_tip = Flag(v.enterMeetingTip);
    c.auto_login = Flag(v.autoLogin);
    // With automatic login off, the stored id and password are left as they were.
    if (v.autoLogin) {
        c.userid = DecimalOfEdit(v.userId);
        c.pwd = v.password;
    }
    c.auto_id = Flag(v.autoName);
    if (v.autoName) c.auto_loginame = v.autoLoginName;
    c.auto_meeting = v.autoMeeting ? v.meetingName : std::string();
}

SeniorTabValues LoadSeniorTab(const ClientConfig& c) {
    SeniorTabValues v;
    v.retries = std::to_string(c.retry_time);
    v.tcpPort = std::to_string(c.tcp_port);
    v.udpPort = std::to_string(c.udp_port);
    v.udpSound = c.udp_sound == 1;
    v.addSysTime = c.addsystime == 1;
    v.dxDraw = c.dx_draw == 1;
    // 320 by 240 gives index 1; a size not in the table leaves the resolution at its initial
    // value.
    for (int i = 0; i < 3; ++i)
        if (kResolutions[i].width == c.cap_width && kResolutions[i].height == c.cap_height) v.resolution = i;
    v.enterSound = c.enter_videofile;
    v.messageSound = c.msg_videofile;
    return v;
}

void SaveSeniorTab(const SeniorTabValues& v, ClientConfig& c) {
    c.retry_time = Number(v.retries);
    c.tcp_port = Number(v.tcpPort);
    c.udp_port = Number(v.udpPort);
    c.udp_sound = Flag(v.udpSound);
    // Without a valid choice the stored capture size is kept.
    if (v.resolution >= 0 && v.resolution < 3) {
        c.cap_width = kResolutions[v.resolution].width;
        c.cap_height = kResolutions[v.resolution].height;
    }
    c.addsystime = Flag(v.addSysTime);
    c.dx_draw = Flag(v.dxDraw);
    c.enter_videofile = v.enterSound;
    c.msg_videofile = v.messageSound;
}

const char* ResolutionText(int index) {
    return index >= 0 && index < 3 ? kResolutions[index].text : "";
}

bool MakeSoundPathsAbsolute(ClientConfig& c, const std::filesystem::path& folder) {
    // The folder may be put in front only once. With "/opt/app", "in.wav" becomes
    // "/opt/app/in.wav"; clearing first_run below keeps a second call from prefixing it again.
    if (c.first_run != 1) return false;
    const std::string base = folder.generic_string();
    c.enter_videofile = base + "/" + c.enter_videofile;
    c.msg_videofile = base + "/" + c.msg_videofile;
    c.first_run = 0;
    return true;
}
