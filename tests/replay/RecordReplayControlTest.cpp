// The main window's recording and replay commands as a model: the state table of the menus and labels,
// the refusals, the split recording's files and the replay's start and end.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RecordReplayControl.h"

namespace {

using C = RecordReplayControl;

// Answers the control's questions from plain fields and notes what it asks for. Starting and
// stopping change recorderOpen, so RecorderStopped follows what the control has done.
class FakePorts final : public RecordReplayControl::Ports {
public:
    bool RecorderStopped() override { return !recorderOpen; }
    bool InMeeting() override { return inMeeting; }
    bool RecordAllowed() override { return allowed; }
    bool LoggedInOrInMeeting() override { return online; }
    bool RunRecordBrowse(RecordOptions& options) override {
        ++browsed;
        // A cancelled choice returns false and leaves the caller's options as they were.
        if (!browseAnswer) return false;
        options = *browseAnswer;
        return true;
    }
    std::optional<std::string> ChooseReplayFile() override { return replayFile; }
    int StartRecording(const std::string& path) override {
        // Noted before the failure check, so attempts that fail are listed too.
        started.push_back(path);
        if (failStart) return -1;
        recorderOpen = true;
        return 0;
    }
    int StopRecording() override {
        ++stops;
        // Answers -1 when no recording is open, read before the flag is cleared.
        const int r = recorderOpen ? 0 : -1;
        recorderOpen = false;
        return r;
    }
    int OpenReplay(const std::string& path) override {
        opened.push_back(path);
        return openAnswer;
    }
    // Counts the call and then answers -1, as if no replay were open, so the control has to cope
    // with that answer.
    int CloseReplay() override { return ++closes, -1; }
    void ShowBox(const char* key) override { boxes.push_back(key); }
    void EnableMenu(int id, bool enable) override { menus[id] = enable; }
    void EnableButton(int id, bool enable) override { buttons[id] = enable; }
    void SetLabel(int id, const LangKey& text) override {
        // Section and key are joined with a slash, so a label reads "common/Stop".
        labels[id] = std::string(text.section) + "/" + std::string(text.key);
    }
    void StartTimer(uint32_t ms) override { timerMs = ms; }
    // Zero stands for no timer running, which lets one field check both the start and the stop.
    void StopTimer() override { timerMs = 0; }
    void ReplayEnded() override { ++ended; }

    bool recorderOpen = false, inMeeting = true, allowed = true, online = true, failStart = false;
    // The values are the path, whether to split into several files, and the minutes for each file;
    // by default one file is made.
    std::optional<RecordOptions> browseAnswer = RecordOptions{"/r/m.rec", 0, 0};
    // Holds a value by default, so a choice counts as made; a test calls reset() to cancel it.
    std::optional<std::string> replayFile{std::in_place};
    int openAnswer = 0, browsed = 0, stops = 0, closes = 0, ended = 0;
    uint32_t timerMs = 0;
    std::vector<std::string> started, opened, boxes;
    std::map<int, bool> menus, buttons;
    std::map<int, std::string> labels;
};

struct Row {
    bool record, replay, stop;
};

// at() throws for a menu that was not set, so this also proves that the control set all three.
void ExpectMenus(const FakePorts& p, Row row) {
    EXPECT_EQ(p.menus.at(C::ID_RECORD), row.record);
    EXPECT_EQ(p.menus.at(C::ID_REPLAY), row.replay);
    EXPECT_EQ(p.menus.at(C::ID_STOP), row.stop);
}

TEST(RecordReplayControl, RecordingAndStoppingFollowTheStateTable) {
    FakePorts p;
    C control(p);
    control.OnRecord();
    EXPECT_EQ(p.started, std::vector<std::string>{"/r/m.rec"});
    EXPECT_TRUE(control.Recording());
    EXPECT_EQ(p.labels[C::IDC_HIDDEN], "common/Stop");
    ExpectMenus(p, {false, false, true});
    // Stop (177) while recording runs the record command, which stops it.
    control.OnStopRecordOrReplay();
    EXPECT_EQ(p.stops, 1);
    EXPECT_FALSE(control.Recording());
    EXPECT_EQ(p.labels[C::IDC_HIDDEN], "common/Record");
    ExpectMenus(p, {true, true, false});
    // Without splitting, the timer is not left running.
    EXPECT_EQ(p.timerMs, 0u);
    EXPECT_TRUE(p.boxes.empty());
}

// Each row of the state table, reached from where it starts: the menus, and the labels of the hidden
// button 2171 and the Record button 1024 (nullopt: the step leaves that label as it was).
TEST(RecordReplayControl, EveryRowOfTheStateTable) {
    using Step = std::function<void(FakePorts&, C&)>;
    const Step record = [](FakePorts&, C& c) { c.OnRecord(); };
    const Step stop = [](FakePorts&, C& c) { c.OnStopRecordOrReplay(); };
    // Replay is refused while online, so both flags are cleared first. The fake's OpenReplay
    // reports nothing back, so the step announces the start itself.
    const Step replay = [](FakePorts& p, C& c) {
        p.online = p.inMeeting = false;
        c.OnReplay();
        c.OnReplayStarted();
    };
    // The steps in "before" only lead to the starting state; the expectations apply to what "step"
    // changes.
    struct TableRow {
        const char* state;
        std::vector<Step> before, step;
        Row menus;
        std::optional<std::string> hidden, recordButton;
    } rows[] = {
        {"recording", {}, {record}, {false, false, true}, "common/Stop", std::nullopt},
        {"recording stopped in the meeting",
         {record},
         {stop},
         {true, true, false},
         "common/Record",
         std::nullopt},
        {"recording stopped after the meeting was left",
         {record},
         {[](FakePorts& p, C& c) {
             // The meeting ends while the recording runs. OnRecord must still stop it, but the
             // record menu then stays off because there is no meeting to record.
             p.inMeeting = false;
             c.OnRecord();
         }},
         {false, true, false},
         "common/Record",
         std::nullopt},
        {"replaying (offline)", {}, {replay}, {false, false, true}, std::nullopt, "others/StopReplay"},
        {"after replay",
         {replay},
         {[](FakePorts&, C& c) { c.OnReplayStopped(); }},
         {false, true, false},
         std::nullopt,
         "others/Record"},
    };
    for (const TableRow& row : rows) {
        SCOPED_TRACE(row.state);
        FakePorts p;
        C control(p);
        for (const Step& s : row.before) s(p, control);
        // Forgets what the steps before have set, so a menu or label left over from them cannot
        // pass for a result of this step.
        p.menus.clear();
        p.labels.clear();
        for (const Step& s : row.step) s(p, control);
        ExpectMenus(p, row.menus);
        // A label the step did not touch becomes nullopt, which tells "left alone" apart from "set
        // to the same text".
        EXPECT_EQ(p.labels.count(C::IDC_HIDDEN) ? std::optional(p.labels[C::IDC_HIDDEN]) : std::nullopt,
                  row.hidden);
        EXPECT_EQ(p.labels.count(C::IDC_RECORD) ? std::optional(p.labels[C::IDC_RECORD]) : std::nullopt,
                  row.recordButton);
    }
}

TEST(RecordReplayControl, RefusalsAndFailuresLeaveTheStateIdle) {
    struct Case {
        const char* name;
        bool allowed, cancel, failStart;
        std::vector<std::string> boxes;
    } cases[] = {
        {"recording not allowed", false, false, false, {"NotAllowRecord"}},
        {"options cancelled", true, true, false, {}},
        {"file cannot be made", true, false, true, {"Err"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePorts p;
        p.allowed = c.allowed;
        p.failStart = c.failStart;
        // An empty optional makes the fake behave as if the options had been cancelled.
        if (c.cancel) p.browseAnswer.reset();
        C control(p);
        control.OnRecord();
        EXPECT_FALSE(control.Recording());
        EXPECT_EQ(p.boxes, c.boxes);
        // Permission is checked before the options open, so a refusal asks the user nothing; the
        // other two cases get as far as the options once.
        EXPECT_EQ(p.browsed, c.allowed ? 1 : 0);
        // No menu is touched on the way to a refusal, so there is nothing to put back.
        EXPECT_TRUE(p.menus.empty());
        EXPECT_EQ(p.labels.count(C::IDC_HIDDEN), 0u);
    }
}

TEST(RecordReplayControl, ASplitRecordingStartsANewNumberedFileOnEveryTick) {
    FakePorts p;
    p.browseAnswer = RecordOptions{"/r/m.rec", 1, 5};
    C control(p);
    control.OnRecord();
    // Five minutes are 5 * 60 * 1000 = 300,000 ms.
    EXPECT_EQ(p.timerMs, 300000u);
    control.OnSplitTimer();
    control.OnSplitTimer();
    // A split recording numbers its files from the first, so the plain name is not used; two ticks
    // add files 2 and 3.
    EXPECT_EQ(p.started, (std::vector<std::string>{"/r/m.rec1", "/r/m.rec2", "/r/m.rec3"}));
    EXPECT_EQ(control.FileCounter(), 3);
    // The same command ends the whole series: it stops the timer as well as the current file.
    control.OnRecord();
    EXPECT_EQ(p.timerMs, 0u);
    EXPECT_FALSE(control.Recording());
    control.OnSplitTimer();  // a late tick after the stop starts nothing
    EXPECT_EQ(p.started.size(), 3u);

    // Several files with 0 minutes is one file.
    FakePorts q;
    // With no minutes there is no interval to split at, so the plain name is used and no timer
    // starts.
    q.browseAnswer = RecordOptions{"/r/one.rec", 1, 0};
    C single(q);
    single.OnRecord();
    EXPECT_EQ(q.started, std::vector<std::string>{"/r/one.rec"});
    EXPECT_EQ(q.timerMs, 0u);
}

TEST(RecordReplayControl, ReplayOnlyOfflineAndItsStartAndEndDriveTheWindow) {
    FakePorts p;
    p.replayFile = "/r/old.rec";
    C control(p);
    // The fake is online by default, so the command ends in a message and no file is opened.
    control.OnReplay();
    EXPECT_EQ(p.boxes, std::vector<std::string>{"PlayRecordMustOffLine"});
    EXPECT_TRUE(p.opened.empty());
    // Right after the logout: allowed.
    p.online = false;
    // Clearing this as well is what keeps the record menu off once the replay has ended.
    p.inMeeting = false;
    control.OnReplay();
    EXPECT_EQ(p.opened, std::vector<std::string>{"/r/old.rec"});
    control.OnReplayStarted();
    ExpectMenus(p, {false, false, true});
    EXPECT_FALSE(p.menus.at(C::ID_LOGIN));
    for (int id : {2067, 2068, 1026, 2061, 1021}) EXPECT_FALSE(p.buttons.at(id)) << id;
    // Stays enabled among the disabled buttons because it is what stops the replay.
    EXPECT_TRUE(p.buttons.at(C::IDC_RECORD));
    EXPECT_EQ(p.labels[C::IDC_RECORD], "others/StopReplay");
    // The Record button while it reads "StopReplay" stops the replay; the options do not open.
    control.OnRecord();
    EXPECT_EQ(p.closes, 1);
    EXPECT_EQ(p.browsed, 0);
    // The core's message and the player's close both arrive: the end is announced once.
    control.OnReplayStopped();
    control.OnReplayStopped();
    EXPECT_EQ(p.ended, 1);
    ExpectMenus(p, {false, true, false});
    EXPECT_TRUE(p.menus.at(C::ID_LOGIN));
    for (int id : {2067, 2068, 1026, 2061, 1021}) EXPECT_TRUE(p.buttons.at(id)) << id;
    EXPECT_EQ(p.labels[C::IDC_RECORD], "others/Record");
    // Stop with nothing running: the player's close answers -1 and nothing changes.
    const auto menus = p.menus;
    // When idle, the stop command still goes to the player's close, which makes the second call;
    // the menus are compared with a copy taken before.
    control.OnStopRecordOrReplay();
    EXPECT_EQ(p.closes, 2);
    EXPECT_EQ(p.menus, menus);
    // A file that cannot be replayed is said so.
    p.openAnswer = -1;
    control.OnReplay();
    EXPECT_EQ(p.boxes.back(), "ErrRecordFile");
    // Cancelling the file choice opens nothing.
    p.replayFile.reset();
    control.OnReplay();
    // Two files were opened before this, the one that played and the one refused, and the
    // cancelled choice adds none.
    EXPECT_EQ(p.opened.size(), 2u);
}

}  // namespace
