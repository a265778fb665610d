// The main window's command models without a display: the buttons' and main menu's commands, the
// user-menu commands, the note prefix, the invitation note, the notice's movement on a hand-driven clock
// and the note reminder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "InviteNote.h"
#include "MainMenuCommands.h"
#include "NotePrefix.h"
#include "NoteReminder.h"
#include "ShellNotifyIcon.h"
#include "TipMotion.h"
#include "UserMenuCommands.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "protocol/MeetingRecords.h"

namespace {

// Records each operation as one line.
class Recorder final : public UserMenuActions {
public:
    // Lines stand in call order and the tests compare the whole vector, so a missing, extra or
    // reordered operation fails the comparison.
    std::vector<std::string> log;
    void Add(const std::string& s) { log.push_back(s); }
    static std::string N(uint32_t v) { return std::to_string(v); }
    void OpenNoteTo(uint32_t u) override { Add("note " + N(u)); }
    void OfferFile(uint32_t o, uint32_t u) override { Add("file " + N(o) + " " + N(u)); }
    // Whatever is neither of the first two boxes is logged as InfoNotConnected, so a new
    // UserMenuBox value needs a branch of its own here to be told apart.
    void ShowBox(UserMenuBox box) override {
        Add(box == UserMenuBox::kUserNotOnline   ? "box UserNotOnline"
            : box == UserMenuBox::kInfoNotUpdate ? "box InfoNotUpdate"
                                                 : "box InfoNotConnected");
    }
    void OpenEmail(uint32_t u) override { Add("email " + N(u)); }
    void RequestScreenView(uint32_t u) override { Add("2022 " + N(u)); }
    // The first argument is joined to the number by a slash, so SendPrivate(1073, 2001, 7, 2001)
    // logs "1052/1073 2001 7 2001".
    void SendPrivate(uint32_t c, uint32_t o, uint32_t m, uint32_t u) override {
        Add("1052/" + N(c) + " " + N(o) + " " + N(m) + " " + N(u));
    }
    void MemberFloorAction() override { Add("floor"); }
    void MemberRowClick() override { Add("click"); }
    void MemberView() override { Add("view"); }
    // This and the next two operations log their arguments in the order received: meeting, own
    // user, target. With the ids of InMeeting, a swapped pair shows up at once in a line such as
    // "1035 7 2001 2005".
    void SetMainVideo(uint32_t m, uint32_t o, uint32_t u) override {
        Add("1035 " + N(m) + " " + N(o) + " " + N(u));
    }
    void SetAdministrator(uint32_t m, uint32_t o, uint32_t u) override {
        Add("1034 " + N(m) + " " + N(o) + " " + N(u));
    }
    void KickOut(uint32_t m, uint32_t o, uint32_t u) override {
        Add("1043 " + N(m) + " " + N(o) + " " + N(u));
    }
    void RemoteTune(uint32_t u) override { Add("tune " + N(u)); }
    void UserInfo(uint32_t u, const char* mode) override { Add("info " + N(u) + " " + mode); }
    void KickUser(uint32_t u) override { Add("2042 " + N(u)); }
    void Invite(uint32_t u) override { Add("invite " + N(u)); }
    void ChangeMeeting(uint32_t m) override { Add("change " + N(m)); }
    void CloseMeeting(uint32_t u, uint32_t m) override { Add("1004 " + N(u) + " " + N(m)); }
    // The suffix tells whether the selected row is dropped together with the picked user; the
    // commands differ in this, so the tests check it.
    void ClearPicked(bool row) override { Add(row ? "clear+row" : "clear"); }
};

// The base state that the tests copy and change field by field. Own user 2001, row user 2005 and
// meeting 7 all differ, so a mixed-up id is visible in the log. No user is picked: tests that need
// a pick set pickedUser themselves.
UserMenuState InMeeting() {
    UserMenuState s;
    s.ownUser = 2001;
    s.listMeeting = 7;
    s.inMeeting = true;
    s.loggedIn = true;
    s.rowSelected = true;
    s.rowUser = 2005;
    s.ownRecordFound = true;
    return s;
}

// Runs one command on a fresh recorder, so the log holds only what this command did. It also
// expects the id to be known: a command stopped by its guard still returns true and leaves an
// empty log, whereas an unknown id returns false. EXPECT does not stop the test, so the log is
// returned either way.
std::vector<std::string> Exec(int id, const UserMenuState& s) {
    Recorder r;
    EXPECT_TRUE(RunUserMenuCommand(id, s, r)) << id;
    return r.log;
}

using Log = std::vector<std::string>;

TEST(UserMenuCommands, MemberCommandsNeedAMeetingAndASelectedRow) {
    const UserMenuState s = InMeeting();
    EXPECT_EQ(Exec(kCmdSetMainVideo, s), Log{"1035 7 2001 2005"});
    EXPECT_EQ(Exec(kCmdSetAdministrator, s), Log{"1034 7 2001 2005"});
    EXPECT_EQ(Exec(kCmdKickOut, s), Log{"1043 7 2001 2005"});
    EXPECT_EQ(Exec(kCmdScreenRequest, s), Log{"2022 2005"});
    EXPECT_EQ(Exec(kCmdMemberProperties, s), Log{"info 2005 view_only"});
    // Each of the two states breaks one condition and keeps the other, so either guard has to stop
    // the command on its own.
    UserMenuState noRow = s;
    noRow.rowSelected = false;
    UserMenuState outside = s;
    outside.inMeeting = false;
    for (const UserMenuState& off : {noRow, outside})
        for (int id :
             {kCmdSetMainVideo, kCmdSetAdministrator, kCmdKickOut, kCmdScreenRequest, kCmdMemberProperties})
            EXPECT_TRUE(Exec(id, off).empty()) << id;
}

// One state is carried through the whole test, so each step builds on the fields set before it;
// moving a step changes what the later ones see.
TEST(UserMenuCommands, EdgeCasesOfTheTable) {
    UserMenuState s = InMeeting();
    s.rowUser = 1999;
    EXPECT_TRUE(Exec(kCmdTune, s).empty()) << "a row below 2000 is not tuned";
    // The limit is inclusive for tuning: 1999 is refused and 2000 accepted. The kick below uses
    // the same number as an exclusive limit.
    s.rowUser = 2000;
    EXPECT_EQ(Exec(kCmdTune, s), Log{"tune 2000"});

    s.activePage = UserMenuState::Page::kAllUsers;
    // Kicking clears the pick before it tests the id, so a refused id still logs "clear" and uses
    // up the pick.
    s.pickedUser = 2000;
    EXPECT_EQ(Exec(kCmdKickUser, s), Log{"clear"}) << "2000 is not above 2000";
    s.pickedUser = 2001;
    // The outer parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_EQ(Exec(kCmdKickUser, s), (Log{"clear", "2042 2001"}));
    // On another page the command stops before anything is cleared, unlike the refused id above,
    // which logs "clear".
    s.activePage = UserMenuState::Page::kMembers;
    EXPECT_TRUE(Exec(kCmdKickUser, s).empty()) << "only from the all-users page";

    // The members page is still active here, with pick 2001 and row 2000, so the target in the
    // next logs shows which of the two was used.
    s.meetingMode = 2;
    EXPECT_EQ(Exec(kCmdChatRequest, s), Log{"clear"}) << "mode 2: no chat request, the pick is used up";
    s.meetingMode = 0;
    // The request goes out before the pick is cleared, the reverse of the kick's order. The last
    // number is the picked user 2001, not the row's 2000.
    EXPECT_EQ(Exec(kCmdChatRequest, s), (Log{"1052/1073 2001 7 2001", "clear"}));
    // Zero means that nobody is picked. The chat request then falls back to the row user, 2000
    // since the tuning step, and still clears.
    s.pickedUser = 0;
    EXPECT_EQ(Exec(kCmdChatRequest, s), (Log{"1052/1073 2001 7 2000", "clear"})) << "the row without a pick";

    // The invitation has no such fallback: row 2000 is still selected, yet nothing happens.
    EXPECT_TRUE(Exec(kCmdInvite, s).empty()) << "no picked user, no invitation";
    s.pickedUser = 2003;
    EXPECT_EQ(Exec(kCmdInvite, s), (Log{"invite 2003", "clear+row"}));
}

// Walks through the rights in turn: the chairman for changing a meeting, kFlagAdmin for closing
// one and for another user's properties, kFlagNoSelfChange for the own record.
TEST(UserMenuCommands, RightsDecideCloseMeetingAndPropertiesModes) {
    UserMenuState s = InMeeting();
    // Changing the meeting (its dialog shows the password) is for its chairman only, whatever the menu.
    EXPECT_TRUE(Exec(kCmdChangeSetting, s).empty()) << "the meeting is not in the list";
    s.listMeetingChairman = 2002;
    EXPECT_TRUE(Exec(kCmdChangeSetting, s).empty()) << "another user's meeting";
    s.listMeetingChairman = 2001;
    EXPECT_EQ(Exec(kCmdChangeSetting, s), Log{"change 7"});
    // With both ids zero, chairman and own user are equal, so a bare comparison would let the
    // command through. This step checks that zero ids are refused all the same.
    s.listMeeting = 0;
    s.listMeetingChairman = 0;
    s.ownUser = 0;
    EXPECT_TRUE(Exec(kCmdChangeSetting, s).empty()) << "no meeting and no own id";
    // Starts afresh, which also takes the chairman back to its unset value; closing the meeting
    // goes ahead without one.
    s = InMeeting();
    EXPECT_EQ(Exec(kCmdCloseMeeting, s), Log{"1004 2001 7"});
    // The admin flag changes the first argument from the own id 2001 to 666; the meeting number
    // stays the same.
    s.ownFlags = kFlagAdmin;
    EXPECT_EQ(Exec(kCmdCloseMeeting, s), Log{"1004 666 7"});
    // The admin flag from the step above still holds, so the properties open as admin_modify. With
    // the flags at 0 the same pick opens as view_only, and the pick is cleared in both cases.
    s.pickedUser = 2009;
    EXPECT_EQ(Exec(kCmdUserProperties, s), (Log{"info 2009 admin_modify", "clear"}));
    s.ownFlags = 0;
    EXPECT_EQ(Exec(kCmdUserProperties, s), (Log{"info 2009 view_only", "clear"}));

    // The pick 2009 is still set, but this command takes the own id 2001 and clears nothing.
    EXPECT_EQ(Exec(kCmdOwnUserInfo, s), Log{"info 2001 self_modify"});
    s.ownFlags = kFlagNoSelfChange;
    EXPECT_EQ(Exec(kCmdOwnUserInfo, s), Log{"info 2001 view_only"});
    s.ownRecordFound = false;
    EXPECT_EQ(Exec(kCmdOwnUserInfo, s), Log{"box InfoNotUpdate"});
    // The own record is still marked as not found, so both conditions fail here. The box shown
    // proves that the login is checked before the record.
    s.loggedIn = false;
    EXPECT_EQ(Exec(kCmdOwnUserInfo, s), Log{"box InfoNotConnected"});
}

TEST(UserMenuCommands, FileOfferToAPickedUserNeedsThemOnline) {
    UserMenuState s = InMeeting();
    // Row 2005 is selected in this state, but the file offer does not fall back to it.
    EXPECT_TRUE(Exec(kCmdSendFileUser, s).empty()) << "no picked user";
    s.pickedUser = 2004;
    // pickedOnline has not been set yet. The box replaces the offer, and the pick and the row are
    // cleared just as after an offer that went out.
    EXPECT_EQ(Exec(kCmdSendFileUser, s), (Log{"box UserNotOnline", "clear+row"}));
    s.pickedOnline = true;
    EXPECT_EQ(Exec(kCmdSendFileUser, s), (Log{"file 2001 2004", "clear+row"}));
    EXPECT_EQ(Exec(kCmdSendMessage, s), (Log{"note 2004", "clear+row"})) << "the pick before the row";
    // With the meetings page active, neither the pick 2004 nor the row 2005 is used. The command
    // still runs, with user 0, and clears nothing.
    s.activePage = UserMenuState::Page::kMeetings;
    EXPECT_EQ(Exec(kCmdSendEmail, s), Log{"email 0"}) << "neither user page active";
    Recorder r;
    // Called directly and not through Exec, because Exec expects the id to be known.
    EXPECT_FALSE(RunUserMenuCommand(4242, s, r));
}

// Each row gives the bytes of a note, the code page read from them and the number of bytes to
// skip. The two results go together: a recognised prefix skips four bytes, and anything else
// yields 0 and 0, so the whole note stays text. A prefix counts only with text behind it, which is
// why the row of exactly four bytes yields 0 and 0.
TEST(NotePrefix, Table) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t codePage;
        size_t skipped;
    } cases[] = {
        {{0x04, 0x08, 0x20, 0x20, 'w', 'o'}, 936, 4},
        {{0x09, 0x04, 0x20, 0x20, 'a'}, 936, 4},
        {{0x11, 0x04, 0x20, 0x20, 'a'}, 932, 4},
        {{0x12, 0x04, 0x20, 0x20, 'a'}, 949, 4},
        {{0x04, 0x04, 0x20, 0x20, 'a'}, 950, 4},
        {{0x07, 0x04, 0x20, 0x20, 'a'}, 0, 0},  // another language: the prefix stays in the text
        {{0xA8, 0x03, 0x01, 0x01, 'a', 'b', 'c'}, 936, 4},
        {{0xA4, 0x03, 0x01, 0x01, 'a'}, 932, 4},
        {{0xE9, 0xFD, 0x01, 0x01, 'a'}, 936, 4},  // 65001 from a peer reads as 936
        {{0x04, 0x08, 0x20, 0x20}, 0, 0},         // four bytes: no prefix
        {{'h', 'e', 'l', 'l', 'o'}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        // For the empty row data() may be null, and it is passed with length 0.
        const NotePrefix p = ReadNotePrefix(c.bytes.data(), c.bytes.size());
        // The cast prints the first byte as a number and not as a character; the condition keeps
        // the message from indexing an empty vector.
        EXPECT_EQ(p.codePage, c.codePage) << c.bytes.size() << " " << int(c.bytes.empty() ? 0 : c.bytes[0]);
        EXPECT_EQ(p.skipped, c.skipped);
    }
}

TEST(TipMotion, SlidesUpStaysAndExpiresOnAManualClock) {
    TipMotion tip;
    // Replaces the default stay of 5000, which the last line of this test reads from an untouched
    // object.
    tip.SetStayTime(6000);
    tip.Start(1024, 768, 200, 100, 1007);
    // The gap at the right edge varies between starts: with the same sizes, the start at 1007
    // leaves 17 pixels and the one at 1000 further down leaves 10.
    EXPECT_EQ(tip.X(), 1024 - 200 - 17);
    EXPECT_EQ(tip.Y(), 748) << "only the top 20 pixels show";
    uint32_t now = 1008;  // now % 6 == 0
    int ticks = 0;
    TipMotion::Step step;
    // The loop has no limit of its own and ends with the first result other than kMoved. That last
    // call is not counted, so ticks holds the moves alone.
    while ((step = tip.Tick(now)) == TipMotion::Step::kMoved) {
        EXPECT_EQ(tip.Period(), TipMotion::kSlideTickMs);
        // Steps of 6 keep the clock a multiple of 6 (1008, 1014, 1020), so each tick meets the
        // same remainder and the count below stays exact.
        now += 6;
        ++ticks;
    }
    EXPECT_EQ(step, TipMotion::Step::kArrived);
    // Arrived once bottom + 18 < 748: y + 118 < 748, y < 630; climbing 2 a tick from 748 takes 60 ticks.
    EXPECT_EQ(ticks, 60);
    // After 59 moves y is 630, and 630 + 118 = 748 is not below 748, so one more move follows. At
    // 628 the sum is 746, and the next call reports the arrival without moving the tip again.
    EXPECT_EQ(tip.Y(), 628);
    // On arrival the period changes from the slide tick to the stay time, so the next timer call
    // is the one that ends the notice.
    EXPECT_EQ(tip.Period(), 6000u);
    // The clock stands at 1008 + 60 * 6 = 1368 on arrival, so this call comes at 7368, one full
    // stay later.
    EXPECT_EQ(tip.Tick(now + 6000), TipMotion::Step::kExpired);

    TipMotion other;
    other.Start(1024, 768, 200, 100, 1000);
    EXPECT_EQ(other.X(), 1024 - 200 - 10);
    EXPECT_EQ(other.Period(), TipMotion::kSlideTickMs);
    EXPECT_EQ(TipMotion().StayTime(), 5000u);
}

TEST(NoteReminder, ThirtyBeepsUnlessAnswered) {
    NoteReminder quiet;
    int beeps = 0;
    // Tick returns a bool that adds 1 for each beep. The limit of 40 lies above the expected 30,
    // so surplus beeps would be counted, and the loop ends even if Running never turns false.
    for (int minute = 0; minute < 40 && quiet.Running(); ++minute) beeps += quiet.Tick();
    EXPECT_EQ(beeps, 30);
    EXPECT_FALSE(quiet.Running());
    EXPECT_FALSE(quiet.Tick());

    NoteReminder answered;
    // This one beep takes the count from 30 to 29. The refused Tick after the reply takes nothing,
    // so Left still reads 29 at the end.
    EXPECT_TRUE(answered.Tick());
    answered.SetReplied();
    EXPECT_FALSE(answered.Tick());
    EXPECT_FALSE(answered.Running());
    EXPECT_EQ(answered.Left(), 29);
}

// Counts its events and pretends to stand on a tray.
class CountingIcon final : public CShellNotifyIcon {
public:
    int lDouble = 0, rDown = 0, balloon = 0, added = 0, removed = 0, modified = 0;
    // Each handler returns its new count, here 1, while the tests expect OnNotify to return 0: the
    // handler's result is not passed on.
    int OnLButtonDblClk() override { return ++lDouble; }
    int OnRButtonDown() override { return ++rDown; }
    int OnBalloonUserClick() override { return ++balloon; }

protected:
    // The count is at least 1 after the increment, so adding always reports success and Create can
    // run without a tray. ModifyTray works the same way.
    bool AddToTray() override { return ++added > 0; }
    void RemoveFromTray() override { ++removed; }
    bool ModifyTray() override { return ++modified > 0; }
};

TEST(ShellNotifyIcon, DispatchesItsOwnMessagesAndANullOwnerRemovesIt) {
    CountingIcon icon;
    EXPECT_EQ(icon.Create(plat::ui::Hwnd{7}), 0);
    EXPECT_EQ(icon.Flags() & CShellNotifyIcon::kMessageFlag, CShellNotifyIcon::kMessageFlag);
    // The three known messages each raise one of the counters, which are read together further
    // down.
    EXPECT_EQ(icon.OnNotify(icon.Id(), 515), 0);
    EXPECT_EQ(icon.OnNotify(icon.Id(), 516), 0);
    EXPECT_EQ(icon.OnNotify(icon.Id(), 1029), 0);
    EXPECT_EQ(icon.OnNotify(icon.Id(), 9999), 0) << "an unknown message calls nothing";
    // A foreign id is refused before the message is looked at: 515 is known, yet lDouble stays at
    // 1.
    EXPECT_EQ(icon.OnNotify(icon.Id() + 1, 515), -1) << "another icon's message";
    EXPECT_EQ(icon.lDouble, 1);
    EXPECT_EQ(icon.rDown, 1);
    EXPECT_EQ(icon.balloon, 1);
    // A null owner gives -1 whether or not there was an icon to remove, so only the counter tells
    // the two calls apart.
    EXPECT_EQ(icon.Create(plat::ui::Hwnd{}), -1);
    EXPECT_EQ(icon.removed, 1);
    EXPECT_EQ(icon.Create(plat::ui::Hwnd{}), -1);
    EXPECT_EQ(icon.removed, 1) << "nothing left to remove";
    // No picture was ever set, so the flag starts clear, and two toggles bring it back to clear.
    icon.ToggleFlags(CShellNotifyIcon::kIconFlag);
    icon.ToggleFlags(CShellNotifyIcon::kIconFlag);
    EXPECT_EQ(icon.Flags() & CShellNotifyIcon::kIconFlag, 0u);
    EXPECT_EQ(icon.modified, 0) << "an icon on no tray is not modified";
}

TEST(ShellNotifyIcon, APictureSetsTheIconFlagAndNoneTogglesIt) {
    CountingIcon icon;
    // Only the address matters: the icon hands back the same pointer, and the value behind it
    // plays no part in the test.
    const int picture = 0;
    // The call reports -1, but the picture and its flag are kept: after Create the icon flag is
    // set and Icon() returns this pointer, with no second SetIcon.
    EXPECT_EQ(icon.SetIcon(&picture), -1) << "not on a tray yet";
    EXPECT_EQ(icon.Create(plat::ui::Hwnd{7}), 0);
    EXPECT_EQ(icon.Flags(), CShellNotifyIcon::kIconFlag | CShellNotifyIcon::kMessageFlag);
    EXPECT_EQ(icon.Icon(), &picture);
    EXPECT_EQ(icon.SetIcon(nullptr), 0);
    EXPECT_EQ(icon.Flags() & CShellNotifyIcon::kIconFlag, 0u) << "none takes the flag away";
    EXPECT_EQ(icon.SetIcon(nullptr), 0);
    EXPECT_EQ(icon.Flags() & CShellNotifyIcon::kIconFlag, CShellNotifyIcon::kIconFlag) << "and gives it back";
    // Only the two null calls count; the first SetIcon came before Create and never reached
    // ModifyTray.
    EXPECT_EQ(icon.modified, 2);
    // The flags passed replace the old ones and are not added to them, so the icon and message
    // flags are gone afterwards. A caller who wants to keep them has to pass them again.
    EXPECT_EQ(icon.Modify(CShellNotifyIcon::kTipFlag), 0);
    EXPECT_EQ(icon.Flags(), CShellNotifyIcon::kTipFlag) << "Modify sets the flags as given";
}

// Records each operation of the main command table; questions are answered from a script.
class MainRecorder final : public MainCommandActions {
public:
    std::vector<std::string> log;
    // Ask takes the answers from the front, one for each question. loginSucceeds and cameraResult
    // below are the fixed results of the login and the camera pages.
    std::vector<MainAnswer> answers;
    bool loginSucceeds = false;
    int cameraResult = 0;
    void Add(const std::string& s) { log.push_back(s); }
    static std::string N(uint32_t v) { return std::to_string(v); }
    MainAnswer Ask(MainBox box) override {
        // Indexed by the value of MainBox, so the names must stand in the order of that enum, and
        // a new box needs an entry here before it is asked.
        static const char* const kNames[] = {"leave?", "offline?", "continuous?", "only-in-meeting",
                                             "camera-error"};
        // Logged before the answer is chosen, so each question shows in the log, even one for
        // which the script has no answer.
        Add(kNames[static_cast<int>(box)]);
        // A used-up script answers kCancel. A question that a test did not expect is therefore
        // declined, and its name in the log makes the comparison fail.
        if (answers.empty()) return MainAnswer::kCancel;
        const MainAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Views are logged by their enum value, hence "open 14" in the table; reordering MainView
    // changes the expected texts.
    void Open(MainView view) override { Add("open " + N(static_cast<uint32_t>(view))); }
    void SendTyped(const std::string& text) override { Add("text " + text); }
    void EnableSend(bool on) override { Add(on ? "send on" : "send off"); }
    void LeaveMeeting(uint32_t m, uint32_t o) override { Add("1014 " + N(m) + " " + N(o)); }
    void ResetMeetingControls() override { Add("reset"); }
    void SetMuted(bool m) override { Add(m ? "muted" : "unmuted"); }
    void BeginLecture() override { Add("lecture"); }
    void SendSpeakText() override { Add("speak text"); }
    void RequestSpeak(uint32_t m, uint32_t o, uint32_t t) override {
        Add("1072 " + N(m) + " " + N(o) + " " + N(t));
    }
    void EnterSelectedMeeting() override { Add("enter"); }
    void StopScreenSend() override { Add("stop screen-send"); }
    void ShowPointerWindow() override { Add("pointer"); }
    void StopBroadcast() override { Add("stop broadcast"); }
    void SendBroadcastStoppedText() override { Add("stop text"); }
    void StartContinuousBroadcast() override { Add("continuous"); }
    void AnnounceBroadcast() override { Add("6009"); }
    void PauseVideo(bool p) override { Add(p ? "video paused" : "video on"); }
    void PauseAudio(bool p) override { Add(p ? "audio paused" : "audio on"); }
    bool RunLogin() override {
        Add("login dialog");
        return loginSucceeds;
    }
    void RequestMeetingList(uint32_t o) override { Add("1019 " + N(o)); }
    void StopOwnMedia(uint32_t kind) override { Add("stop media " + N(kind)); }
    void Logout() override { Add("2005"); }
    void SaveConfig() override { Add("save"); }
    void SetMediaMode(int m) override { Add("mode " + N(static_cast<uint32_t>(m))); }
    void ShutDown() override { Add("shut down"); }
    int ShowCameraProperties() override {
        Add("camera pages");
        return cameraResult;
    }
};

// Logged in, in meeting 7, with the own user also the main user, so the guards for leading pass.
// The input is left empty, which the Send rows rely on.
MainCommandState Leading() {
    MainCommandState s;
    s.loggedIn = true;
    s.inMeeting = true;
    s.ownUser = 2001;
    s.meetingId = 7;
    s.mainUser = 2001;
    return s;
}

// The counterpart of Exec for the main table: a fresh recorder loaded with the scripted answers.
// Answers left over at the end are not checked; a question that was never asked shows only as a
// missing line in the log.
std::vector<std::string> Main(int id, const MainCommandState& s, std::vector<MainAnswer> answers = {},
                              bool loginSucceeds = false) {
    MainRecorder r;
    r.answers = std::move(answers);
    r.loginSucceeds = loginSucceeds;
    EXPECT_TRUE(RunMainCommand(id, s, r)) << id;
    return r.log;
}

TEST(MainCommands, TableOfGuardsAnswersAndOperations) {
    using A = MainAnswer;
    MainCommandState typed = Leading();
    typed.input = "hello";
    // Copied from typed, so the box holds text: when Send does nothing here, the missing meeting
    // is the reason and not an empty input.
    MainCommandState outside = typed;
    outside.inMeeting = false;
    outside.meetingId = 0;
    MainCommandState follower = Leading();
    follower.mainUser = 2002;
    // All defaults, with own id 0. The list request after a login takes the id from this unchanged
    // state, which is why that row expects "1019 0".
    MainCommandState loggedOut;
    MainCommandState broadcasting = Leading();
    broadcasting.broadcasting = true;
    MainCommandState screenSending = Leading();
    screenSending.screenSending = true;
    MainCommandState lecturing = Leading();
    lecturing.lectureRunning = true;
    MainCommandState muted = Leading();
    muted.muted = true;
    // The pause boxes as they read after a click ticked them.
    MainCommandState ticked = Leading();
    // Mute turns its flag over, so muted gives "unmuted". The pause commands pass the flag on as
    // it stands, so a set flag gives "paused".
    ticked.videoPaused = ticked.audioPaused = true;
    // The expected lines are compared in order, so the row for a confirmed offline fixes that
    // media 3 stops before 2, and both before 2005. Several ids share one path: kCmdCreateLeave
    // and kCmdCreateMenu ask the same question, and kCmdOffline opens the login when logged out,
    // so the state decides the direction and not the id.
    const struct {
        const char* what;
        int id;
        MainCommandState state;
        std::vector<A> answers;
        bool loginSucceeds;
        Log expected;
    } cases[] = {
        {"send in a meeting", kCmdSend, typed, {}, false, {"text hello"}},
        {"send with an empty box", kCmdSend, Leading(), {}, false, {}},
        {"send outside a meeting keeps the text", kCmdSend, outside, {}, false, {}},
        {"typing enables Send", kCmdInputChanged, typed, {}, false, {"send on"}},
        {"an emptied box disables Send", kCmdInputChanged, Leading(), {}, false, {"send off"}},
        {"leave, confirmed", kCmdCreateLeave, Leading(), {A::kYes}, false, {"leave?", "1014 7 2001"}},
        {"leave, refused", kCmdCreateMenu, Leading(), {A::kNo}, false, {"leave?"}},
        {"create outside a meeting opens no dialog", kCmdCreateButton, outside, {}, false, {"reset"}},
        {"mute", kCmdMute, Leading(), {}, false, {"muted"}},
        {"mute again", kCmdMute, muted, {}, false, {"unmuted"}},
        {"lecture by the main user", kCmdLecture, Leading(), {}, false, {"lecture"}},
        {"lecture by another member", kCmdLecture, follower, {}, false, {}},
        {"no second lecture", kCmdLecture, lecturing, {}, false, {}},
        {"hand up in a meeting", kCmdHandUp, Leading(), {}, false, {"speak text", "1072 7 2001 2001"}},
        {"hand up outside sends 1072 only", kCmdHandUp, outside, {}, false, {"1072 0 2001 2001"}},
        {"screen-send starts", kCmdScreenSend, Leading(), {}, false, {"pointer", "open 14"}},
        {"screen-send stops", kCmdScreenSendLecture, screenSending, {}, false, {"stop screen-send"}},
        {"screen-send logged out", kCmdScreenSend, loggedOut, {}, false, {}},
        {"broadcast, continuous",
         kCmdScreenBroadcast,
         Leading(),
         {A::kYes},
         false,
         {"continuous?", "continuous", "6009"}},
        {"broadcast, one picture",
         kCmdScreenBroadcast,
         Leading(),
         {A::kNo},
         false,
         {"continuous?", "open 14", "6009"}},
        {"broadcast, cancelled", kCmdScreenBroadcast, Leading(), {A::kCancel}, false, {"continuous?"}},
        {"broadcast stops whoever leads",
         kCmdScreenBroadcast,
         broadcasting,
         {},
         false,
         {"stop broadcast", "stop text"}},
        {"broadcast by another member", kCmdScreenBroadcast, follower, {}, false, {"only-in-meeting"}},
        {"video pause box ticked", kCmdPauseVideo, ticked, {}, false, {"video paused"}},
        {"video pause box cleared", kCmdPauseVideo, Leading(), {}, false, {"video on"}},
        {"audio pause box ticked", kCmdPauseAudio, ticked, {}, false, {"audio paused"}},
        {"audio pause box cleared", kCmdPauseAudio, Leading(), {}, false, {"audio on"}},
        {"login, then the list", kCmdLogin, loggedOut, {}, true, {"login dialog", "1019 0"}},
        {"login cancelled", kCmdOffline, loggedOut, {}, false, {"login dialog"}},
        {"offline, confirmed",
         kCmdOffline,
         Leading(),
         {A::kYes},
         false,
         {"offline?", "stop media 3", "stop media 2", "2005"}},
        {"offline, refused", kCmdLoginRequest, Leading(), {A::kNo}, false, {"offline?"}},
        {"exit saves, then the exit saves again",
         kCmdExit,
         Leading(),
         {},
         false,
         {"save", "mode 2", "shut down"}},
        {"the leave button", kCmdLeave, Leading(), {}, false, {"shut down"}},
        {"143 does nothing", kCmdNothing, Leading(), {}, false, {}},
        {"join the selected meeting", kCmdJoinMeeting, loggedOut, {}, false, {"enter"}},
        {"options", kCmdOptions, Leading(), {}, false, {"open 12"}},
        {"poll", kCmdPoll, Leading(), {}, false, {"open 8"}},
        {"ftp", kCmdFtp, Leading(), {}, false, {"open 13"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Main(c.id, c.state, c.answers, c.loginSucceeds), c.expected) << c.what;
}

// Leaving the waiting room ends a running continuous broadcast through the operation that also serves the
// broadcast command's stop (which clears the flag and the label), without the stop text.
TEST(MainCommands, LeavingEndsAContinuousBroadcastWithoutTheStopText) {
    for (const bool running : {true, false}) {
        MainCommandState s = Leading();
        s.broadcasting = running;
        MainRecorder r;
        // With no broadcast running no operation is called at all, so leaving needs no check of
        // its own beforehand.
        EndBroadcastOnLeave(s, r);
        EXPECT_EQ(r.log, running ? Log{"stop broadcast"} : Log{}) << running;
    }
}

TEST(MainCommands, CameraPagesErrorAndUnknownIds) {
    MainRecorder r;
    // A result of -1 makes the command show the error box after the pages; a result of 0 ends it
    // without one.
    r.cameraResult = -1;
    EXPECT_TRUE(RunMainCommand(kCmdCameraProperties, Leading(), r));
    EXPECT_EQ(r.log, (Log{"camera pages", "camera-error"}));
    // The recorder is used again, so its log must be emptied before the next comparison.
    r.log.clear();
    r.cameraResult = 0;
    EXPECT_TRUE(RunMainCommand(kCmdCameraProperties, Leading(), r));
    EXPECT_EQ(r.log, Log{"camera pages"});
    r.log.clear();
    for (int id : {0, 174, 2062, 32806, 178}) EXPECT_FALSE(RunMainCommand(id, Leading(), r)) << id;
    EXPECT_TRUE(r.log.empty()) << "ids of other tables do nothing here";
}

TEST(MainCommands, EnableStateFollowsTheInputAndTheLecture) {
    MainCommandState s = Leading();
    // Being in a meeting is not enough for Send: the state's input is still empty, and one
    // character enables it.
    EXPECT_FALSE(MainCommandEnabled(kCmdSend, s));
    s.input = "x";
    EXPECT_TRUE(MainCommandEnabled(kCmdSend, s));
    EXPECT_TRUE(MainCommandEnabled(kCmdLecture, s));
    s.lectureRunning = true;
    EXPECT_FALSE(MainCommandEnabled(kCmdLecture, s));
    EXPECT_TRUE(MainCommandEnabled(kCmdHandUp, s)) << "controls the table does not govern stay enabled";
}

// The buttons whose label follows the state: each reads its own name while its action is idle and its
// stop text while it runs.
TEST(MainCommands, StateLabelsOfTheButtons) {
    const struct {
        int id;
        // A pointer to member lets one loop set a different flag for each row. Note that the
        // kCmdLecture button follows broadcasting and not lectureRunning.
        bool MainCommandState::*flag;
        LangKey idle, running;
    } rows[] = {
        {kCmdCreateLeave, &MainCommandState::inMeeting, {"common", "Create"}, {"common", "Leave"}},
        {kCmdMute, &MainCommandState::muted, {"common", "Mute"}, {"common", "Play"}},
        {kCmdLecture,
         &MainCommandState::broadcasting,
         {"common", "BroadcastScr"},
         {"MessageBoxInfo", "StopShareScreen"}},
        {kCmdScreenSend, &MainCommandState::screenSending, {"ST", "ScreenSend"}, {"common", "StopPPT"}},
    };
    // Both parts have to match, since the same key may stand in more than one section.
    const auto same = [](const LangKey& a, const LangKey& b) {
        return a.section == b.section && a.key == b.key;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        // A new state for each row, so that only the row's own flag is set when the running label
        // is read.
        MainCommandState s;
        EXPECT_TRUE(same(MainCommandLabel(row.id, s), row.idle));
        // Member access binds tighter than the pointer-to-member operator, so this reads as
        // s.*(row.flag).
        s.*row.flag = true;
        EXPECT_TRUE(same(MainCommandLabel(row.id, s), row.running));
    }
    // An empty section marks a button whose label does not come from the state.
    EXPECT_TRUE(MainCommandLabel(kCmdHandUp, Leading()).section.empty()) << "a button of fixed text";
}

// Every button of the main window reads a text of its own in every language, from the start and while any
// of the state-labelled actions runs: no two buttons that stand together look alike.
TEST(MainCommands, NoTwoButtonsReadAlikeInAnyLanguage) {
    ::setenv("PARLEVO_RES", PARLEVO_SOURCE_DIR "/res", 1);
    // The buttons of fixed text: remote control, full screen, hand up, record, lecture, leave (2173), send.
    const LangKey fixed[] = {{"common", "RemoteControl"}, {"common", "FullScr"},    {"common", "HandUp"},
                             {"common", "Record"},        {"common", "pptlecture"}, {"ST", "Leave"},
                             {"common", "Send"}};
    for (const char* file : {"lang_en.ini", "lang_cn.ini", "lang_ccn.ini", "lang_jp.ini", "lang_ko.ini"}) {
        SCOPED_TRACE(file);
        // Loading changes what GetLangText returns from here on, so the texts are looked up again
        // for each file. ASSERT stops the test on a failed load, as the comparisons would
        // otherwise run on the wrong texts.
        ASSERT_EQ(LoadLanguageFile(file), 0);
        for (bool running : {false, true}) {
            MainCommandState s;
            // The four flags change together, so each language is checked with two sets of labels:
            // all idle and all running.
            s.inMeeting = s.muted = s.broadcasting = s.screenSending = running;
            std::vector<std::string> shown;
            for (const LangKey& key : fixed) shown.push_back(GetLangText(key));
            // These follow the seven fixed texts, so in a failure message the indexes 7 to 10 mean
            // these four buttons in this order.
            for (int id : {kCmdCreateLeave, kCmdMute, kCmdLecture, kCmdScreenSend})
                shown.push_back(GetLangText(MainCommandLabel(id, s)));
            for (size_t i = 0; i < shown.size(); ++i) {
                EXPECT_FALSE(shown[i].empty()) << i;
                // Starting behind i compares each pair once and never a text with itself: 11 texts
                // give 55 pairs.
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_NE(shown[i], shown[j])
                        << "buttons " << i << " and " << j << (running ? ", running" : "");
            }
        }
    }
    ::unsetenv("PARLEVO_RES");
}

TEST(InviteNote, EveryPartIsInTheCodePageTheNoteIsSentIn) {
    ::setenv("PARLEVO_RES", PARLEVO_SOURCE_DIR "/res", 1);
    struct Case {
        const char* languageFile;
        int sendPage;    // the system code page the note goes out in
        int recordPage;  // the code page of the meeting record's texts
        // Held as UTF-8. The characters must exist in both code pages of the row, because the
        // expected note contains the name unchanged after both conversions.
        std::string name;
    } cases[] = {
        {"lang_jp.ini", 932, 936, "周会"},
        {"lang_ko.ini", 949, 950, "會議"},
        {"lang_ccn.ini", 950, 932, "會議"},
    };
    // In each row the record's page differs from the sending page, so a name copied over without
    // conversion would not read back correctly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageFile);
        ASSERT_EQ(LoadLanguageFile(c.languageFile), 0);
        const std::string invitation = GetLangText("others", "InviteJoinMeeting");
        const std::string password = GetLangText("enter_meeting_pwd", "PWD");
        // If either text were missing, the expected string would lack it too and the comparison
        // could still pass, so both must be present first.
        ASSERT_FALSE(invitation.empty() || password.empty());
        MeetingPlan plan = MeetingPlan::New();
        // The plan carries the record's code page into the meeting, so it is set before ForCreate
        // receives the plan.
        plan.SetCodePage(static_cast<uint32_t>(c.recordPage));
        const MeetingInfo meeting =
            MeetingInfo::ForCreate(1001, FromUtf8(c.name, c.recordPage), "pw1", "", plan);
        // The note is read back through the page it is sent in, so a part left in another page
        // shows as a difference. The order is invitation, name, two spaces, password label,
        // password.
        EXPECT_EQ(ToUtf8(InviteNote(&meeting, c.sendPage), c.sendPage),
                  invitation + c.name + "  " + password + "pw1");
        // Without a meeting the name and the password are left out, while the two spaces and the
        // password label remain.
        EXPECT_EQ(ToUtf8(InviteNote(nullptr, c.sendPage), c.sendPage), invitation + "  " + password)
            << "a meeting missing from the list";
    }
    ::unsetenv("PARLEVO_RES");
}

}  // namespace
