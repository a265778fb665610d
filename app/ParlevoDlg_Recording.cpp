// The main window's recording and replay: the Meeting Record menu (Record 174, RePlay 175, Stop 177), the
// Record button 1024 and the hidden button 2171, the split timer, the record player and its dialog.
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "CoreReplayHost.h"
#include "ParlevoApp.h"
#include "ParlevoDlg.h"
#include "RecordBrowse.h"
#include "RecordPlayDlg.h"
#include "RecordPlayer.h"
#include "RecordPlayerSlot.h"
#include "RecordReplayControl.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "lists/PPUserList.h"
#include "meeting/MeetingCore.h"
#include "msg/MessageBox.h"
#include "protocol/CoreMessages.h"

namespace {
wxString Wx(const std::string& utf8) {
    return wxString::FromUTF8(utf8);
}

// A missing player and a player of another kind both give null, since dynamic_cast passes a null
// pointer through, so callers have a single test to make.
CRecordPlayDlg* PlayDialog(CParlevoApp& app) {
    auto* slot = dynamic_cast<RecordPlayerSlot*>(app.recordPlayer.get());
    return slot ? slot->Dialog() : nullptr;
}
}  // namespace

// The control's ports over the main window, the player over the core, the split timer.
struct RecordingParts final : RecordReplayControl::Ports {
    // The control receives this object as its ports while splitTimer, declared last, is not yet
    // constructed. Its constructor may therefore keep the reference but must not start or stop the
    // timer.
    RecordingParts(CParlevoDlg& window, CMeetingCore& core, CoreReplayHost::Targets targets)
        : dlg(window), core(core), host(core, std::move(targets)), player(host), control(*this) {}

    bool RecorderStopped() override { return core.Recorder().IsStopped(); }
    bool InMeeting() override { return core.MeetingState().GetMeetingId() != 0; }
    // Outside a meeting (id 0) there is no meeting to ask, so recording counts as allowed;
    // InMeeting has to be asked separately.
    bool RecordAllowed() override {
        const uint32_t meeting = core.MeetingState().GetMeetingId();
        return meeting == 0 || core.Meetings().IsRecordAllowed(meeting);
    }
    bool LoggedInOrInMeeting() override {
        return core.MeetingState().GetOwnUserId() != 0 || core.MeetingState().GetMeetingId() != 0;
    }
    bool RunRecordBrowse(RecordOptions& options) override {
        CRecordBrowse browse(&dlg, options, dlg.GetTitle().utf8_string());
        return browse.DoModal() == plat::ui::IDOK;
    }
    // Cancelling gives nullopt rather than an empty path. The second filter shows files of any
    // extension, so the chosen path may not be a recording, and the result of OpenReplay decides.
    std::optional<std::string> ChooseReplayFile() override {
        wxFileDialog open(&dlg, wxString(), wxString(), "*.rec", "rec file (*.rec)|*.rec|all file (*.*)|*",
                          wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        open.SetFilterIndex(0);
        if (open.ShowModal() != wxID_OK) return std::nullopt;
        return open.GetPath().utf8_string();
    }
    int StartRecording(const std::string& path) override { return core.StartRecording(path.c_str()); }
    int StopRecording() override { return core.StopRecording(); }
    // The main audio is reset before the player opens the file, and the new layout is only posted,
    // so it is done later from the message queue. Both happen even when opening fails; the return
    // value is that of Open alone.
    int OpenReplay(const std::string& path) override {
        core.ResetMainAudio();
        plat::ui::PostMessage(dlg.Handle(), WM_RELAYOUT, 0, 0);
        return player.Open(path);
    }
    int CloseReplay() override { return player.Close(); }
    void ShowBox(const char* key) override {
        LangMessageBox(key, plat::ui::MB_OK | plat::ui::MB_ICONERROR, dlg.Handle());
    }
    void EnableMenu(int id, bool enable) override { dlg.EnableMenuItem(id, enable); }
    void EnableButton(int id, bool enable) override {
        // A window that does not exist under this id is skipped, so the control can name its
        // buttons without knowing the layout.
        if (wxWindow* button = dlg.FindWindow(id)) button->Enable(enable);
    }
    void SetLabel(int id, const LangKey& text) override {
        if (wxWindow* button = dlg.FindWindow(id)) button->SetLabel(Wx(GetLangText(text)));
    }
    void StartTimer(uint32_t ms) override {
        // wxTimer takes a signed int, so the interval is capped first: 3000000000 ms would turn
        // negative in the cast and becomes 2147483647, almost 25 days. The timer repeats until
        // StopTimer.
        splitTimer.Start(static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)));
    }
    void StopTimer() override { splitTimer.Stop(); }
    void ReplayEnded() override {
        core.AppendInfoText("");
        wxBell();
        core.Members().ClearRows();
    }

    // Members are constructed in this order whatever the initialiser list says: the host needs the
    // core, and the player needs the host. Destruction runs the other way, so the player goes
    // before the host it refers to.
    CParlevoDlg& dlg;
    CMeetingCore& core;
    CoreReplayHost host;
    RecordPlayer player;
    RecordReplayControl control;
    wxTimer splitTimer;
};

void RecordingPartsDeleter::operator()(RecordingParts* parts) const {
    // The core holds a pointer to the player inside these parts, so it is taken back before the
    // delete; otherwise the core would keep an address in freed memory. The core must still exist
    // at this point.
    if (parts) parts->core.SetReplaySource(nullptr);
    delete parts;
}

// Needs an existing core, which the parts then hold by reference. The user page and the replay
// dialog should exist as well: their handles are read once, here, and a missing one leaves an
// empty handle for the host.
void CParlevoDlg::CreateRecordingControl() {
    CMeetingCore& core = *app_.core;
    CRecordPlayDlg* playDialog = PlayDialog(app_);
    CoreReplayHost::Targets targets;
    targets.userPage = userPage_ ? userPage_->Handle() : plat::ui::Hwnd{};
    targets.replayDialog = playDialog ? playDialog->Handle() : plat::ui::Hwnd{};
    // A damaged file is reported on the UI thread, whichever thread found it.
    targets.failed = [this] {
        // The inner function runs later from the event loop, when the parts may already be
        // released, so recording_ is tested then and not at the time of the failure.
        CallAfter([this] {
            if (recording_) recording_->control.OnReplayFailed();
        });
    };
    // Reset also releases any earlier parts, and their deleter sets the core's replay source to
    // null. The new source must therefore be set after this line, or it would be wiped again.
    recording_.reset(new RecordingParts(*this, core, std::move(targets)));
    core.SetReplaySource(&recording_->player);
    if (playDialog) playDialog->SetSeek([this](int percent) { recording_->player.SeekToPercent(percent); });
    // Participants' windows asked for by the meeting user page, live or replayed.
    if (userPage_ && video_) {
        userPage_->SetVideoOpener([this](uint32_t user) {
            CMeetingCore* c = app_.core.get();
            if (!c || !video_) return;
            UserRecord record;
            UserPresence presence;
            // The meeting's member list is asked first; the directory fills the record only for a
            // user the list does not have.
            if (!c->Members().GetUserRecord(user, record, presence))
                c->Directory().GetUserRecord(user, record);
            video_->OpenParticipantVideo(user, record.Name(), static_cast<int>(record.CodePage()));
        });
    }

    // The Meeting Record menu, unless the main menu already has its items.
    wxMenuBar* bar = GetMenuBar();
    if (bar && !bar->FindItem(RecordReplayControl::ID_RECORD)) {
        auto* menu = new wxMenu;
        menu->Append(RecordReplayControl::ID_RECORD, "Record");
        menu->Append(RecordReplayControl::ID_REPLAY, "RePlay");
        menu->Append(RecordReplayControl::ID_STOP, "Stop");
        // The new menu goes before the last one: with 4 menus it is inserted at index 3 and the
        // old last menu moves to 4. An empty bar takes it at 0. The bar owns the menu from here
        // on.
        bar->Insert(bar->GetMenuCount() > 0 ? bar->GetMenuCount() - 1 : 0, menu, "Meeting Record");
    }
    // The Record button, above the hidden one's place.
    if (!FindWindow(RecordReplayControl::IDC_RECORD)) {
        if (wxWindow* hidden = FindWindow(IDC_HIDDEN); hidden && hidden->GetParent()->GetSizer()) {
            // The button starts without a label; RefreshRecordingTexts gives it one that fits the
            // state. Its parent window owns it.
            auto* button = new wxButton(hidden->GetParent(), RecordReplayControl::IDC_RECORD, wxString());
            wxSizer* sizer = hidden->GetParent()->GetSizer();
            sizer->Insert(sizer->GetItemCount() > 0 ? sizer->GetItemCount() - 1 : 0, button, 0,
                          wxEXPAND | wxBOTTOM, 4);
        }
    }
    // The handlers below keep a reference to this control, not to recording_, so they are valid
    // only as long as the parts made above.
    RecordReplayControl& control = recording_->control;
    // Menu items and buttons send different event types, so each id is bound for both. The Record
    // item, the Record button and the hidden button all end in OnRecord, which gets no hint of
    // which one was used.
    for (auto type : {wxEVT_MENU, wxEVT_BUTTON}) {
        for (int id :
             {int(RecordReplayControl::ID_RECORD), int(RecordReplayControl::IDC_RECORD), int(IDC_HIDDEN)})
            Bind(
                type, [&control](wxCommandEvent&) { control.OnRecord(); }, id);
        Bind(
            type, [&control](wxCommandEvent&) { control.OnReplay(); }, RecordReplayControl::ID_REPLAY);
        Bind(
            type, [&control](wxCommandEvent&) { control.OnStopRecordOrReplay(); },
            RecordReplayControl::ID_STOP);
    }
    // A wxTimer made without an owner sends its events to itself, so the handler is bound on the
    // timer and not on the window.
    recording_->splitTimer.Bind(wxEVT_TIMER, [&control](wxTimerEvent&) { control.OnSplitTimer(); });
    plat::ui::SetHandler(handle_, WM_REPLAYSTARTED, [&control](plat::ui::WPARAM, plat::ui::LPARAM) {
        control.OnReplayStarted();
        return 0;
    });
    plat::ui::SetHandler(handle_, WM_REPLAYSTOPPED, [&control](plat::ui::WPARAM, plat::ui::LPARAM) {
        control.OnReplayStopped();
        return 0;
    });
    // Offline at start: a replay may be chosen, nothing is recorded.
    EnableMenuItem(RecordReplayControl::ID_RECORD, false);
    EnableMenuItem(RecordReplayControl::ID_STOP, false);
}

void CParlevoDlg::RefreshRecordingTexts() {
    if (!recording_) return;
    if (wxMenuBar* bar = GetMenuBar()) {
        const struct {
            int id;
            LangKey text;
        } items[] = {{RecordReplayControl::ID_RECORD, LangKey{"MeetingRecord", "Record"}},
                     {RecordReplayControl::ID_REPLAY, LangKey{"MeetingRecord", "RePlay"}},
                     {RecordReplayControl::ID_STOP, LangKey{"MeetingRecord", "Stop"}}};
        // Items the menu bar lacks are passed over, so a main menu with only some of them is
        // relabelled as far as it goes.
        for (const auto& item : items)
            if (bar->FindItem(item.id)) bar->SetLabel(item.id, Wx(GetLangText(item.text)));
    }
    // The Record button reads by the state, never by its previous label.
    if (wxWindow* button = FindWindow(RecordReplayControl::IDC_RECORD)) {
        // Replay is tested first and wins over the recorder. Without a replay, a running recorder
        // gives "Stop" and a stopped one "Record".
        const LangKey text = recording_->control.Replaying()      ? LangKey{"others", "StopReplay"}
                             : !app_.core->Recorder().IsStopped() ? LangKey{"common", "Stop"}
                                                                  : LangKey{"others", "Record"};
        button->SetLabel(Wx(GetLangText(text)));
    }
    if (wxWindow* hidden = FindWindow(IDC_HIDDEN)) {
        // This label follows the control's recording state alone: during a replay with no
        // recording it reads "Record" while the visible button reads "StopReplay".
        const LangKey text =
            recording_->control.Recording() ? LangKey{"common", "Stop"} : LangKey{"common", "Record"};
        hidden->SetLabel(Wx(GetLangText(text)));
    }
    if (app_.recordPlayer) app_.recordPlayer->SetLangText();
}

void CParlevoDlg::OnReplayStopped() {
    if (recording_) recording_->control.OnReplayStopped();
}

void CParlevoDlg::ShowReplayDialog(bool show) {
    CRecordPlayDlg* play = PlayDialog(app_);
    if (!play) return;
    // Progress goes back to 0 before the dialog appears, so the position of an earlier replay is
    // not seen.
    if (show) play->OnProgress(0);
    play->Show(show);
}

void CParlevoDlg::StopReplay() {
    // This closes the player directly and drops the result; the control's OnReplayStopped is not
    // called from here.
    if (recording_) recording_->player.Close();
}
