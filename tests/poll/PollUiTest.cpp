// The poll window and its dialogs under Xvfb: the real library through the program's tool binding, two
// participants' windows against the test server's poll service, the dialogs' rules, and screenshots.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ConfServer.h"
#include "LaunchPoll.h"
#include "OptionDlg.h"
#include "Poll.h"
#include "PollDlg.h"
#include "PollFixtures.h"
#include "TestClient.h"
#include "ToolBinding.h"
#include "msg/MessageBox.h"
#include "platform/ui/AnsweredBoxes.h"
#include "platform/ui/UiTestSupport.h"
#include "sys/Clock.h"
#include "sys/Paths.h"
#include "sys/RegistryStore.h"
#include "ui/ModalResponder.h"

namespace fs = std::filesystem;
using namespace polltest;
using confsrv::test::TestClient;

namespace {

// The windows take their texts from this file in the source tree, and the tests look for the same
// sentences and cell texts. A changed wording there has to be changed here too.
const std::string kLanguage = std::string(PARLEVO_SOURCE_DIR) + "/res/lang_en.ini";

// Message boxes answered in place of a user: Yes to questions, OK otherwise; their texts kept.
class Boxes : public uitest::AnsweredBoxes {
public:
    Boxes() : AnsweredBoxes(true) {}
};

// A pixel's colour as text. Rgb formats its colour with the same call, so equal colours give equal
// strings and a failed comparison shows both colours readably.
std::string At(const wxImage& img, int x, int y) {
    return std::string(wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y))
                           .GetAsString(wxC2S_CSS_SYNTAX)
                           .utf8_str());
}
std::string Rgb(int r, int g, int b) {
    return std::string(wxColour(r, g, b).GetAsString(wxC2S_CSS_SYNTAX).utf8_str());
}

// What the screen shows of a window's client area, with the window on top.
wxImage Grab(wxWindow& w) {
    wxGetTopLevelParent(&w)->Raise();
    // The condition is never true, so this simply runs the event loop for 200 ms. The window needs
    // that time to come to the front and repaint, because the picture is taken from the screen.
    uitest::RunUiUntil([] { return false; }, 200);
    return uitest::GrabClientArea(w);
}

void SaveShot(wxWindow& w, const std::string& name) {
    fs::create_directories(plat::DataFolder());
    Grab(w).SaveFile((plat::DataFolder() / name).string(), wxBITMAP_TYPE_PNG);
}

// The send port of the program's tool binding, recording poll data.
class PollPort final : public ToolSendPort, public ToolCommandPort {
public:
    // Just poll data, subtype 14, is recorded, so packets of other tools do not disturb the
    // counts. The lock covers sends from a thread other than the one that calls Count.
    int SendMeetingData(uint32_t subType, uint32_t, uint32_t, uint32_t length, const void* data) override {
        std::lock_guard lock(m_);
        const auto* p = static_cast<const uint8_t*>(data);
        if (subType == 14) sent.emplace_back(p, p + length);
        return 0;
    }
    uint32_t OwnUserId() const override { return 7; }
    uint32_t MeetingId() const override { return 900; }
    uint32_t SavedUserId() const override { return 7; }
    uint32_t MainUserId() const override { return 7; }
    int32_t MeetingMode() const override { return 0; }
    int SendFloorCommand(const void*, int) override { return 0; }
    int Send1061(uint32_t, uint32_t) override { return 0; }
    size_t Count() {
        std::lock_guard lock(m_);
        return sent.size();
    }
    std::mutex m_;
    // Tests read this without the lock, after Count has reached the number they expect.
    std::vector<Bytes> sent;
};

TEST(PollLibrary, TheProgramsBindingLoadsItAndPacketsFlowBothWays) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder. What an earlier process with the same id left behind is removed first, since
    // creating the link fails if the name exists.
    const fs::path dir = fs::temp_directory_path() / ("poll-tools-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The binding is given a folder, so the built library is linked into it under the file name
    // expected there.
    fs::create_symlink(BALLOTIX_LIBRARY, dir / "libballotix.so");
    plat::RegistryStore registry(dir / "registry");
    PollPort port;
    {
        // The port serves as both the send port and the command port. The inner scope destroys the
        // binding before the port, the registry and the folder it was given.
        ToolBinding tools(dir, port, port);
        tools.CreateTools(plat::ui::Hwnd{}, registry);
        IPollClient* poll = tools.Poll();
        ASSERT_NE(poll, nullptr);
        poll->SetLanguage(kLanguage.c_str());
        poll->SetUser(7, 0);
        // Entering the meeting sends the 40-byte list request before the call returns, so the
        // count is checked without running the event loop.
        poll->EnterMeeting(900);
        ASSERT_EQ(port.Count(), 1u);
        EXPECT_EQ(port.sent[0].size(), 40u);
        EXPECT_EQ(Get32(port.sent[0], 0), 3u);
        EXPECT_EQ(Get32(port.sent[0], 36), 900u);
        // From a receive thread, as the transport's parser hands it over.
        const Bytes changed = Notice(1, 0, 9);
        // The thread is joined at once, so the packet's buffer stays valid for the whole call. The
        // request that follows is waited for with the event loop running.
        std::thread parser([&] { tools.OnPollData(changed.data(), static_cast<unsigned>(changed.size())); });
        parser.join();
        ASSERT_TRUE(uitest::RunUiUntil([&] { return port.Count() == 2; }));
        Bytes details(32, 0);
        // The expected request for details: type 5, length 32, own user 7 and poll 9, the id from
        // the notice.
        for (auto [at, v] : {std::pair{0, 5}, {4, 32}, {8, 7}, {12, 9}}) Put32(details, at, v);
        EXPECT_EQ(port.sent[1], details);
        poll->Show(5);
        poll->Show(0);
        tools.Destroy();
    }
    // Lets events that are still queued after the tools are destroyed run out before the folder
    // goes.
    uitest::RunUiUntil([] { return false; }, 100);
    fs::remove_all(dir);
}

// One participant: a poll window whose packets go to the test server through a raw client, and a receive
// thread that hands the server's poll data to the window's client as the program's parser does.
class Participant {
public:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. A failed connection is reported, but the object is still built.
    Participant(uint16_t port, uint32_t user, const std::string& password) : user_(user) {
        EXPECT_TRUE(net_.Connect(port));
        EXPECT_TRUE(net_.LogIn(user, password));
    }
    // The order matters: the reader thread uses the window, so it is stopped and joined before the
    // window closes. The thread looks at stop_ again after waiting at most about 20 ms for a
    // frame. Without Open there is neither a thread nor a window.
    ~Participant() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (window_) window_->CloseForGood();
    }
    TestClient& Net() { return net_; }
    CPollDlg& Window() { return *window_; }

    // The window, once the participant is in the meeting (its sends go out through slot).
    void Open(uint32_t meeting, bool chair, PollSendFunc send) {
        // The meeting id has to be set before EnterMeeting below, because that call already sends
        // a packet and Send puts this id into its record.
        meeting_ = meeting;
        window_ = new CPollDlg;
        window_->SetLanguage(kLanguage);
        window_->Core().SetSendFunc(send);
        window_->Core().SetUser(static_cast<int>(user_), chair);
        // Started after the window, its send function and its user are set, since the thread uses
        // the window without a lock. From here on it takes the frames from net_, so waiting for a
        // reply through Net() would compete with it; the fixture does all such waiting before
        // Open.
        reader_ = std::thread([this] {
            while (!stop_) {
                auto f = net_.Next(std::chrono::milliseconds(20));
                // Frames that are not poll data are dropped here: what passes is a record with
                // code 100 and subtype 14 on channel 1. The poll packet itself starts 28 bytes
                // into the payload, after the record's header.
                if (!f || f->channel != 1 || f->Code() != 100 || f->Word(20) != 14) continue;
                window_->Core().OnReceive(f->payload.data() + 28,
                                          static_cast<unsigned>(f->payload.size() - 28),
                                          static_cast<int>(user_));
            }
        });
        // The list request goes out during this call through the send function, so the global
        // pointer that function uses must be set by now.
        window_->EnterMeeting(static_cast<int>(meeting));
        window_->ShowCommand(5);
    }
    // Wraps the window's packet in the same kind of record that the reader thread unwraps: code
    // 100, subtype 14, with this user and meeting.
    void Send(const void* data, int len) {
        const auto* p = static_cast<const uint8_t*>(data);
        net_.SendMeeting(confsrv::test::MeetingRecord(100, user_, meeting_, 14, Bytes(p, p + len)));
    }
    wxListCtrl& List() { return *static_cast<wxListCtrl*>(window_->FindWindow(CPollDlg::kIdList)); }
    wxWindow& Chart() { return *window_->FindWindow(CPollDlg::kIdChart); }
    std::string Cell(long row, int column) { return std::string(List().GetItemText(row, column).utf8_str()); }

private:
    uint32_t user_;
    uint32_t meeting_ = 0;
    TestClient net_;
    CPollDlg* window_ = nullptr;
    std::thread reader_;
    // Written by the thread that destroys the participant and read by the reader thread, hence
    // atomic.
    std::atomic<bool> stop_{false};
};

// The send callback is a plain function without a context argument, so each participant has a
// function and a global pointer of its own. SetUp sets the pointers before the windows open, and
// they may be used until TearDown.
Participant* g_alice = nullptr;
Participant* g_bob = nullptr;
int SendAlice(void* data, int len, int) {
    g_alice->Send(data, len);
    return 0;
}
int SendBob(void* data, int len, int) {
    g_bob->Send(data, len);
    return 0;
}

// Answers the launch dialog with a subject and the options, and the option dialogs it opens.
plat::ui::ModalResponder::Answer Launcher(std::vector<std::string> options, bool multiple) {
    // The position is shared through a pointer because the lambda's own captures are constant and
    // each copy of it would count for itself.
    auto next = std::make_shared<size_t>(0);
    return [options, multiple, next](wxDialog& d) -> int {
        // This same function answers both kinds of dialog, one inside the other: the launch
        // dialog's AddOption opens an option dialog, which comes back here while the outer call is
        // still in its loop. Each option dialog takes the next text.
        if (auto* option = dynamic_cast<COptionDlg*>(&d)) {
            static_cast<wxTextCtrl*>(option->FindWindow(COptionDlg::kIdOption))
                ->ChangeValue(options[(*next)++]);
            return plat::ui::IDOK;
        }
        auto* launch = dynamic_cast<CLaunchPoll*>(&d);
        // A dialog that is neither of the two is cancelled, so an unexpected one does not block
        // the test.
        if (!launch) return plat::ui::IDCANCEL;
        static_cast<wxTextCtrl*>(launch->FindWindow(CLaunchPoll::kIdSubject))->ChangeValue("Lunch");
        static_cast<wxTextCtrl*>(launch->FindWindow(CLaunchPoll::kIdDescription))
            ->ChangeValue("Where shall we go?");
        static_cast<wxCheckBox*>(launch->FindWindow(CLaunchPoll::kIdMultiple))->SetValue(multiple);
        // One AddOption for each text keeps the shared position inside the list. The days field is
        // left as the dialog fills it.
        for (size_t i = 0; i < options.size(); ++i) launch->AddOption();
        launch->Publish();
        // The result is what Publish set, so a launch that the dialog refuses is not answered with
        // OK.
        return launch->GetReturnCode();
    };
}

// Answers the vote dialog by checking rows.
plat::ui::ModalResponder::Answer Voter(std::vector<long> rows) {
    return [rows](wxDialog& d) -> int {
        auto* vote = dynamic_cast<CPoll*>(&d);
        if (!vote) return plat::ui::IDCANCEL;
        // Rows are clicked in the given order, which matters in a single-choice poll because a
        // later row replaces an earlier one.
        for (long r : rows) vote->ClickCheck(r, true);
        vote->Vote();
        return vote->GetReturnCode();
    };
}

// A real server with two participants: alice, who creates the meeting and is its chair, and bob.
// Packets go from a window through the raw client to the server and come back through the reader
// threads, so tests wait for results with the event loop running.
class PollMeetingTest : public ::testing::Test {
protected:
    void SetUp() override {
        confsrv::ServerOptions options;
        std::string error;
        ASSERT_TRUE(confsrv::UsersFile::Parse("1001:alice:pw1\n1002:bob:pw2\n", &options.users, &error));
        // The server reads its time from this clock, so a test can pass the end of a poll without
        // waiting.
        options.clock = &clock_;
        options.idleTimeoutMs = 0;  // the clock jumps a day ahead
        server_ = std::make_unique<confsrv::ConfServer>(std::move(options));
        ASSERT_TRUE(server_->Start(&error)) << error;
        alice_ = std::make_unique<Participant>(server_->TcpPort(), 1001, "pw1");
        bob_ = std::make_unique<Participant>(server_->TcpPort(), 1002, "pw2");
        // Set before Open, because the windows send through these pointers as soon as they enter
        // the meeting.
        g_alice = alice_.get();
        g_bob = bob_.get();
        // The first 1001 is the record's code and the second is alice's user id; they are equal by
        // chance. The reply 1002 carries the new meeting's id at +8.
        alice_->Net().SendMeeting(
            confsrv::test::MeetingRecord(1001, 1001, 0, 0, confsrv::test::MeetingInfo(1001, "Room", "")));
        auto created = alice_->Net().Expect(1, 1002);
        ASSERT_TRUE(created);
        meeting_ = created->Word(8);
        // Both enter the meeting and wait for the answer before a window exists. Once Open has
        // started the reader threads, these replies would be taken by them.
        for (auto [p, user] : {std::pair{alice_.get(), 1001u}, {bob_.get(), 1002u}}) {
            p->Net().SendMeeting(confsrv::test::MeetingRecord(1013, user, meeting_, 0, Bytes{0}));
            ASSERT_TRUE(p->Net().Expect(1, 1015));
        }
        alice_->Open(meeting_, true, &SendAlice);
        bob_->Open(meeting_, false, &SendBob);
        // Puts bob's window beside alice's rather than on top of it.
        bob_->Window().Move(700, 0);
    }
    void TearDown() override {
        // Participants go before the server, so the reader threads have ended and the windows are
        // closed when it stops. The short run of the event loop handles what closing left in the
        // queue.
        alice_.reset();
        bob_.reset();
        uitest::RunUiUntil([] { return false; }, 50);
        server_->Stop();
    }
    // Waits until both lists have this number of rows, since each window learns of a poll through
    // its own connection. Returns false if that does not happen in time.
    bool BothList(size_t rows) {
        return uitest::RunUiUntil([&] {
            return static_cast<size_t>(alice_->List().GetItemCount()) == rows &&
                   static_cast<size_t>(bob_->List().GetItemCount()) == rows;
        });
    }

    // Declared before the server, which keeps a pointer to it: members are destroyed in reverse
    // order, so the clock outlives the server.
    plat::ManualClock clock_;
    std::unique_ptr<confsrv::ConfServer> server_;
    std::unique_ptr<Participant> alice_, bob_;
    uint32_t meeting_ = 0;
};

TEST_F(PollMeetingTest, LaunchVoteResultsDeleteAndALateVote) {
    Boxes boxes;
    {
        // The responder answers dialogs while it is in scope, so each action has a block of its
        // own. LaunchAction returns when the dialog has been answered, but the new poll arrives
        // later by way of the server.
        plat::ui::ModalResponder answer(Launcher({"Noodles", "Pizza", "Salad"}, false));
        bob_->Window().LaunchAction();
    }
    ASSERT_TRUE(BothList(1));
    EXPECT_EQ(alice_->Cell(0, 1), "Lunch");
    EXPECT_EQ(alice_->Cell(0, 2), "1002");
    EXPECT_EQ(alice_->Cell(0, 3), "Not voted");
    EXPECT_EQ(alice_->Cell(0, 4), "Open");

    // No votes yet: the whole disc in the last palette colour.
    ASSERT_TRUE(uitest::RunUiUntil([&] { return alice_->Window().ShownPoll() != 0; }));
    wxImage empty = Grab(alice_->Chart());
    EXPECT_EQ(At(empty, 150, 60), Rgb(255, 255, 0));

    {
        // Alice votes for Noodles. Bob's clicks below end on Pizza, which gives the tie checked in
        // the charts.
        plat::ui::ModalResponder answer(Voter({0}));
        alice_->Window().VoteAction();
    }
    {
        plat::ui::ModalResponder answer(Voter({0, 1}));  // single choice: the row checked last counts
        bob_->Window().VoteAction();
    }
    ASSERT_TRUE(
        uitest::RunUiUntil([&] { return alice_->Cell(0, 3) == "Voted" && bob_->Cell(0, 3) == "Voted"; }));
    // The cells tell that each participant has voted, not that both charts already have both
    // votes. This gives the last results time to arrive and be drawn.
    uitest::RunUiUntil([] { return false; }, 300);
    // A tie of one vote each and a zero option: Noodles (red) on the left half, Pizza (green) on the right,
    // the same on both screens.
    for (Participant* p : {alice_.get(), bob_.get()}) {
        wxImage chart = Grab(p->Chart());
        // Slices run counter-clockwise from the top, so the first option's 180 degrees cover the
        // left half.
        EXPECT_EQ(At(chart, 60, 200), Rgb(255, 0, 0));
        EXPECT_EQ(At(chart, 240, 200), Rgb(128, 255, 0));
        // Legend row 2 starts at 5 + 2 * 28 = 61, and the point checked lies 7 pixels below that.
        // Salad has no votes and therefore no slice, but keeps its row and colour.
        EXPECT_EQ(At(chart, 307, 5 + 2 * 28 + 7), Rgb(0, 255, 255));  // Salad's legend box
    }
    SaveShot(alice_->Window(), "poll-window.png");

    // A second ballot is refused by the window before anything is sent.
    {
        plat::ui::ModalResponder answer(Voter({2}));
        alice_->Window().VoteAction();
    }
    EXPECT_TRUE(boxes.Saw("You have already voted in this poll."));

    // A second poll, and its vote after the end: the time error, and the poll shows as finished.
    {
        plat::ui::ModalResponder answer(Launcher({"Yes", "No"}, true));
        alice_->Window().LaunchAction();
    }
    ASSERT_TRUE(BothList(2));
    // One day and one second. Launcher does not touch the days field, so the poll runs for the
    // dialog's preset time and must be over by now.
    clock_.Advance(86401u * 1000u);
    // Row 1 is the new poll. Bob has already voted in row 0, where he would be refused for that
    // reason instead.
    bob_->Window().SelectRow(1);
    {
        plat::ui::ModalResponder answer(Voter({0, 1}));
        bob_->Window().VoteAction();
    }
    ASSERT_TRUE(uitest::RunUiUntil([&] { return boxes.Saw("The poll's valid time is over."); }));
    // The end reaches the list with the results that the client asks for after a time error, so
    // the cell may change later than the message appears.
    ASSERT_TRUE(uitest::RunUiUntil([&] { return bob_->Cell(1, 4) == "Finished"; }));

    // The chair deletes bob's poll; it is gone from the server's list on the next entry.
    alice_->Window().SelectRow(0);
    // The row is marked in the list control as well, as it would be after a click.
    alice_->List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    alice_->Window().DeleteAction();
    EXPECT_TRUE(boxes.Saw("Delete this poll?"));
    // Checked without waiting: the window removes its own row before DeleteAction returns. Bob's
    // list is refreshed by entering the meeting again.
    EXPECT_EQ(alice_->List().GetItemCount(), 1);
    bob_->Window().EnterMeeting(static_cast<int>(meeting_));
    ASSERT_TRUE(uitest::RunUiUntil([&] { return bob_->List().GetItemCount() == 1; }));
    // Alice's poll is the one left, so the delete hit the right poll and not just any row.
    EXPECT_EQ(bob_->Cell(0, 2), "1001");

    // Bob may not delete alice's poll.
    bob_->Window().SelectRow(0);
    bob_->List().SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Bob is neither the creator, 1001, nor the chair, so the window answers with the refusal.
    bob_->Window().DeleteAction();
    EXPECT_TRUE(boxes.Saw("Only the creator of a poll or the chair may delete it."));
}

// The launch dialog's rules through its own controls.
TEST(PollDialogs, LaunchDialogValidatesAndNumbersItsOptions) {
    Boxes boxes;
    CLaunchPoll launch(nullptr, kLanguage);
    // Six tries for four options: the empty text and the second "A1" are refused. A refused text
    // does not open the option dialog again, so each AddOption uses up exactly one entry.
    std::vector<std::string> next = {"A1", "", "A1", "B", "C", "D"};
    size_t at = 0;
    // The list and the position are captured by reference, which lets the part about ten options
    // refill and restart them under the same responder.
    plat::ui::ModalResponder answer([&](wxDialog& d) -> int {
        static_cast<wxTextCtrl*>(d.FindWindow(COptionDlg::kIdOption))->ChangeValue(next[at++]);
        return plat::ui::IDOK;
    });
    for (int i = 0; i < 6; ++i) launch.AddOption();
    EXPECT_EQ(launch.Options(), (std::vector<std::string>{"A1", "B", "C", "D"}));
    EXPECT_TRUE(boxes.Saw("An option cannot be empty."));
    EXPECT_TRUE(boxes.Saw("This option is already in the list."));
    // Row 1 is "B". Deleting it moves C and D up, and the letters in the first column are given
    // anew as A, B, C, so they follow the row and not the option.
    launch.OptionList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    launch.DeleteOption();
    ASSERT_EQ(launch.OptionList()->GetItemCount(), 3);
    for (long r = 0; r < 3; ++r) EXPECT_EQ(launch.OptionList()->GetItemText(r, 0), wxString(char('A' + r)));
    EXPECT_EQ(launch.OptionList()->GetItemText(1, 1), "C");

    auto* days = static_cast<wxTextCtrl*>(launch.FindWindow(CLaunchPoll::kIdDays));
    // The subject is still empty, so that is what gets reported.
    launch.Publish();
    EXPECT_TRUE(boxes.Saw("The poll needs a subject."));
    // 30 characters of two wire bytes each: cut to the 50-byte limit at a character boundary.
    std::string subject;
    // The 30 characters make 60 wire bytes, and 25 of them fill the limit of 50. In UTF-8 they
    // take three bytes each, so the size of 50 checked below also shows that Subject returns wire
    // bytes.
    for (int i = 0; i < 30; ++i) subject += "投";
    static_cast<wxTextCtrl*>(launch.FindWindow(CLaunchPoll::kIdSubject))
        ->ChangeValue(wxString::FromUTF8(subject));
    // Just outside both ends of the range, and a number too large for 64 bits, which has to be
    // refused rather than wrap around to a valid one.
    for (const char* bad : {"0", "1001", "99999999999999999999"}) {
        days->ChangeValue(bad);
        launch.Publish();
        EXPECT_NE(launch.GetReturnCode(), plat::ui::IDOK) << bad;
    }
    EXPECT_TRUE(boxes.Saw("The valid time is 1 to 1000 days."));
    days->ChangeValue("1000");
    launch.Publish();
    // The dialog is never shown here, so the return code set by Publish is the sign that it
    // accepted the input.
    EXPECT_EQ(launch.GetReturnCode(), plat::ui::IDOK);
    EXPECT_EQ(launch.Subject().size(), 50u);  // cut to the wire limit
    EXPECT_EQ(launch.ValidDays(), 1000);
    // Each option ends with a line feed, the last one too, which is the form the launch packet
    // carries.
    EXPECT_EQ(launch.OptionsText(), "A1\nC\nD\n");

    // Ten options fill the list: the eleventh is refused before the option dialog opens.
    launch.ClearAll();
    next.assign({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    at = 0;
    for (int i = 0; i < 10; ++i) launch.AddOption();
    launch.AddOption();
    // The position still stands at 10, so the option dialog did not open an eleventh time; it
    // would have read past the end of the list.
    EXPECT_EQ(at, 10u);
    EXPECT_TRUE(boxes.Saw("A poll has at most ten options."));
}

TEST(PollDialogs, VoteDialogKeepsOneChoiceInASingleChoicePoll) {
    Boxes boxes;
    ballot::PollStore store;
    ballot::PollRecord& single = store[3];
    single.optionCount = 3;
    single.options[0].text = "a";
    single.options[1].text = "b";
    single.options[2].text = "c";
    single.creatorId = 12;
    // The second poll is a copy that differs in its choice type alone, so the two dialogs below
    // differ by that rule and nothing else.
    store[4] = single;
    store[4].choiceType = 1;

    CPoll one(nullptr, kLanguage, store, 3, true);
    // Voting with nothing checked gives a message and leaves the dialog usable: the same dialog
    // votes below.
    one.Vote();
    EXPECT_TRUE(boxes.Saw("Choose an option first."));
    one.ClickCheck(0, true);
    // Checking row 2 takes the check off row 0, so one choice remains.
    one.ClickCheck(2, true);
    one.ClickCheck(2, false);  // the checked row cannot be unchecked
    one.Vote();
    EXPECT_EQ(one.Chosen(), std::vector<int32_t>{2});
    EXPECT_EQ(static_cast<wxTextCtrl*>(one.FindWindow(CPoll::kIdType))->GetValue(), "One choice");
    EXPECT_EQ(static_cast<wxTextCtrl*>(one.FindWindow(CPoll::kIdCreator))->GetValue(), "12");

    CPoll several(nullptr, kLanguage, store, 4, true);
    several.ClickCheck(0, true);
    several.ClickCheck(2, true);
    several.Vote();
    EXPECT_EQ(several.Chosen(), (std::vector<int32_t>{0, 2}));

    // A poll that is not in the store gives a dialog without options rather than a failure, which
    // matters when a poll disappears before its dialog opens.
    CPoll missing(nullptr, kLanguage, store, 99, true);
    EXPECT_EQ(missing.OptionList()->GetItemCount(), 0);
}

// Screenshots of the three dialogs, filled as a user would.
TEST(PollDialogs, Screenshots) {
    ballot::PollStore store;
    ballot::PollRecord& r = store[1];
    r.optionCount = 3;
    r.subject = "Lunch";
    r.description = "Where shall we go?";
    r.creatorId = 1002;
    // The two times are 86400 seconds apart, a poll of one day.
    r.startTime = 1700000000;
    r.endTime = 1700086400;
    for (int i = 0; i < 3; ++i) r.options[i].text = std::vector<std::string>{"Noodles", "Pizza", "Salad"}[i];

    CLaunchPoll launch(nullptr, kLanguage);
    {
        // The responder lives in this block just for the two option dialogs that AddOption opens.
        // The dialogs further down are filled directly and shown without a modal loop, so they
        // need no answers.
        std::vector<std::string> options = {"Noodles", "Pizza"};
        size_t at = 0;
        plat::ui::ModalResponder answer([&](wxDialog& d) -> int {
            static_cast<wxTextCtrl*>(d.FindWindow(COptionDlg::kIdOption))->ChangeValue(options[at++]);
            return plat::ui::IDOK;
        });
        launch.AddOption();
        launch.AddOption();
    }
    static_cast<wxTextCtrl*>(launch.FindWindow(CLaunchPoll::kIdSubject))->ChangeValue("Lunch");
    COptionDlg option(nullptr, kLanguage);
    static_cast<wxTextCtrl*>(option.FindWindow(COptionDlg::kIdOption))->ChangeValue("Salad");
    CPoll vote(nullptr, kLanguage, store, 1, true);
    vote.ClickCheck(1, true);
    int x = 0;
    for (auto [dialog, name] : {std::pair<wxDialog*, const char*>{&launch, "poll-launch.png"},
                                {&option, "poll-option.png"},
                                {&vote, "poll-vote.png"}}) {
        // Each dialog is put at the same place and hidden again after its picture, so one does not
        // cover the next.
        dialog->Move(x, 0);
        dialog->Show();
        // Runs the event loop for the full 300 ms, so the dialog is laid out and painted before it
        // is grabbed.
        uitest::RunUiUntil([] { return false; }, 300);
        SaveShot(*dialog, name);
        // Text was drawn: the dialog is not blank.
        EXPECT_GT(uitest::DarkPixels(uitest::GrabClientArea(*dialog), wxRect(dialog->GetClientSize())), 100)
            << name;
        dialog->Hide();
    }
}

}  // namespace
