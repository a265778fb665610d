// The main window's command table as guards and operations.
#include "MainMenuCommands.h"

namespace {

// Logged in, in a meeting and the meeting's main user.
bool LeadsMeeting(const MainCommandState& s) {
    // Both ids default to 0, so without the non-zero test a state with no user and no main user
    // would count as leading.
    return s.loggedIn && s.inMeeting && s.ownUser != 0 && s.ownUser == s.mainUser;
}

// One handler serves three command ids: loggedIn alone decides whether it runs the login dialog or
// goes offline, whichever id arrived. The meeting list is requested only after a login that
// succeeded.
void LoginOrOffline(const MainCommandState& s, MainCommandActions& a) {
    if (!s.loggedIn) {
        if (a.RunLogin()) a.RequestMeetingList(s.ownUser);
        return;
    }
    // Any answer but Yes leaves the session untouched. After Yes, both media stops are asked for
    // before Logout, while the user is still logged in.
    if (a.Ask(MainBox::kGoOffline) != MainAnswer::kYes) return;
    a.StopOwnMedia(kOwnAudioKind);
    a.StopOwnMedia(kOwnVideoKind);
    a.Logout();
}

// Works as a toggle. The stop branch comes before the LeadsMeeting test, so a running broadcast
// can still be ended by a user who no longer leads the meeting.
void ScreenBroadcast(const MainCommandState& s, MainCommandActions& a) {
    if (s.broadcasting) {
        a.StopBroadcast();
        a.SendBroadcastStoppedText();
        return;
    }
    if (!LeadsMeeting(s)) {
        a.Ask(MainBox::kOnlyInMeeting);
        return;
    }
    // Yes and No both fall through to AnnounceBroadcast, whichever way the screen is shared;
    // Cancel must return here, or a broadcast that never started would be announced.
    switch (a.Ask(MainBox::kContinuousShare)) {
        case MainAnswer::kYes:
            a.StartContinuousBroadcast();
            break;
        case MainAnswer::kNo:
            a.Open(MainView::kCapScreen);
            break;
        case MainAnswer::kCancel:
            return;
    }
    a.AnnounceBroadcast();
}

}  // namespace

// The result says only that the id belongs to this table. A command whose guard fails, such as
// Send with an empty box, does nothing and still returns true.
bool RunMainCommand(int id, const MainCommandState& s, MainCommandActions& a) {
    switch (id) {
        case kCmdSend:
            if (!s.input.empty() && s.inMeeting) a.SendTyped(s.input);
            return true;
        case kCmdInputChanged:
            // Uses the same rule as MainCommandEnabled, which looks at the text alone; being in a
            // meeting is tested only when Send is carried out.
            a.EnableSend(MainCommandEnabled(kCmdSend, s));
            return true;
        case kCmdCreateLeave:
        case kCmdCreateButton:
        case kCmdCreateMenu:
            // Outside a meeting the controls are reset without a question; inside one, only Yes
            // leaves.
            if (!s.inMeeting) {
                a.ResetMeetingControls();
            } else if (a.Ask(MainBox::kLeaveMeeting) == MainAnswer::kYes) {
                a.LeaveMeeting(s.meetingId, s.ownUser);
            }
            return true;
        case kCmdMute:
            // Passes the wanted new state, the opposite of the stored flag. PauseVideo and
            // PauseAudio below pass their flags unchanged, because the check box has already
            // flipped when its command comes.
            a.SetMuted(!s.muted);
            return true;
        case kCmdLecture:
            if (LeadsMeeting(s) && !s.lectureRunning) a.BeginLecture();
            return true;
        case kCmdHandUp:
            if (s.inMeeting) a.SendSpeakText();
            // Outside a meeting the request still goes out with meeting id 0; only the meeting
            // text is held back.
            a.RequestSpeak(s.inMeeting ? s.meetingId : 0, s.ownUser, s.mainUser);
            return true;
        case kCmdJoinMeeting:
            a.EnterSelectedMeeting();
            return true;
        case kCmdScreenSendLecture:
        case kCmdScreenSend:
            // Stopping is tested first and needs no login or meeting, so a running send can be
            // ended in any state.
            if (s.screenSending) {
                a.StopScreenSend();
            } else if (s.loggedIn && s.inMeeting && s.ownUser != 0) {
                a.ShowPointerWindow();
                a.Open(MainView::kCapScreen);
            }
            return true;
        case kCmdScreenBroadcast:
            ScreenBroadcast(s, a);
            return true;
        case kCmdPauseVideo:
            a.PauseVideo(s.videoPaused);
            return true;
        case kCmdPauseAudio:
            a.PauseAudio(s.audioPaused);
            return true;
        case kCmdLeave:
            a.ShutDown();
            return true;
        case kCmdLogin:
        case kCmdOffline:
        case kCmdLoginRequest:
            LoginOrOffline(s, a);
            return true;
        case kCmdExit:
            // Unlike kCmdLeave, which only shuts down, this path first saves the configuration and
            // sets the media mode; ShutDown has to stay last.
            a.SaveConfig();
            a.SetMediaMode(kMediaModeExit);  // no media path records or replays
            a.ShutDown();
            return true;
        case kCmdNothing:
            return true;
        case kCmdCameraProperties:
            if (a.ShowCameraProperties() != 0) a.Ask(MainBox::kCameraPropsError);
            return true;
        default:
            break;
    }
    // Commands that only open a view, with no guard on the state. A new one of this kind needs
    // just a row here, as long as the switch above has no case for its id.
    static constexpr struct {
        int id;
        MainView view;
    } kViews[] = {
        {kCmdHelp, MainView::kHelp},
        {kCmdAbout, MainView::kAbout},
        {kCmdVideoQuality, MainView::kVideoQuality},
        {kCmdPlan, MainView::kPlan},
        {kCmdHistory, MainView::kNotesFile},
        {kCmdSendFileDialog, MainView::kFileTransfer},
        {kCmdFlux, MainView::kFlux},
        {kCmdPlayMedia, MainView::kMediaPlayer},
        {kCmdPoll, MainView::kPoll},
        {kCmdAvWizard, MainView::kAvWizard},
        {kCmdAudioForm, MainView::kAudioForm},
        {kCmdWatchCom, MainView::kWatchCom},
        {kCmdOptions, MainView::kOptions},
        {kCmdFtp, MainView::kFtp},
    };
    for (const auto& v : kViews) {
        if (v.id == id) {
            a.Open(v.view);
            return true;
        }
    }
    // Reached by ids from the menus that this table does not know, such as 174 (Record), so the
    // caller can tell them from handled ones.
    return false;
}

void EndBroadcastOnLeave(const MainCommandState& s, MainCommandActions& a) {
    if (s.broadcasting) a.StopBroadcast();
}

bool MainCommandEnabled(int id, const MainCommandState& s) {
    switch (id) {
        case kCmdSend:
            return !s.input.empty();
        case kCmdLecture:
            // The same flag guards kCmdLecture in RunMainCommand, so the greyed button and the
            // ignored command agree.
            return !s.lectureRunning;
        default:
            return true;
    }
}

LangKey MainCommandLabel(int id, const MainCommandState& s) {
    switch (id) {
        case kCmdCreateLeave:
            return s.inMeeting ? LangKey{"common", "Leave"} : LangKey{"common", "Create"};
        case kCmdMute:
            return s.muted ? LangKey{"common", "Play"} : LangKey{"common", "Mute"};
        case kCmdLecture:
            // The label follows broadcasting while the enabled state follows lectureRunning, so
            // text and greying of 1026 change independently.
            return s.broadcasting ? LangKey{"MessageBoxInfo", "StopShareScreen"}
                                  : LangKey{"common", "BroadcastScr"};
        case kCmdScreenSend:
            return s.screenSending ? LangKey{"common", "StopPPT"} : LangKey{"ST", "ScreenSend"};
        default:
            return {};
    }
}
