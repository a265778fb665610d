// The create-meeting, plan-meeting and user information dialogs under the X server. The program's side
// is a recording port whose create and list requests go to the test conference server through a raw
// client, so that the server's view of the created meeting is checked too. Each dialog is grabbed into
// a PNG in the data folder.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AnsweredBoxes.h"
#include "ChangeMeetingInfoDlg.h"
#include "ConfServer.h"
#include "CreateMeetingDialog.h"
#include "MPlanDlg.h"
#include "TestClient.h"
#include "UiTestSupport.h"
#include "UserInfoEx.h"
#include "base/CodePageInfo.h"
#include "base/LangText.h"
#include "msg/MessageBox.h"
#include "sys/Paths.h"
#include "ui/DialogTemplate.h"
#include "ui/DlgItems.h"

namespace {

// Stands in for the program: every request is kept in a public field for the tests to read. With a
// client set, the create, list and change requests also go to the server; notes and user records
// are only recorded.
class RecordingPort : public MeetingFormPort {
public:
    // The entries follow the order of userIds. The tests click rows by index, so with the default
    // ids row 0 is 2001 and row 3 is 2004.
    std::vector<UserEntry> Users() override {
        std::vector<UserEntry> out;
        for (uint32_t id : userIds) {
            UserEntry e;
            e.user = id;
            e.record.SetUserId(id);
            e.record.SetName("user" + std::to_string(id));
            out.push_back(e);
        }
        return out;
    }
    bool LoggedIn() override { return loggedIn; }
    // This is the user the raw client logs in as, so requests carry the id of the session that
    // sends them.
    uint32_t OwnId() override { return 2001; }
    // Differs from the 936 that SetUp gives the system, so a plan with 950 shows that the dialog
    // asked the port.
    uint32_t CodePage() override { return 950; }
    void SetMeetingMode(int32_t m) override { mode = m; }
    void SetEnterAfterCreate(int request) override { enterAfterCreate = request; }
    void CreateMeeting(std::string_view name, std::string_view password, std::string_view description,
                       const MeetingPlan& p) override {
        created = true;
        plan = p;
        // The record is built as a complete MeetingInfo and sent at its full fixed size, which
        // lets the server's copy of the plan be compared byte by byte later.
        const MeetingInfo info = MeetingInfo::ForCreate(OwnId(), name, password, description, p);
        if (client)
            client->SendMeeting(confsrv::test::MeetingRecord(
                1001, OwnId(), 0, 0, confsrv::test::Bytes(info.data(), info.data() + MeetingInfo::kSize)));
    }
    void RequestMeetingList() override {
        // Counted even without a client, so the tests can check the request with no server
        // running.
        ++listRequests;
        if (client) client->SendMeeting(confsrv::test::MeetingRecord(1019, OwnId(), 0, 0, {}));
    }
    void SendNote(uint32_t user, const std::string& text) override { notes.emplace_back(user, text); }
    bool GetMeetingInfo(uint32_t meeting, MeetingInfo& out) override {
        // Just one meeting is known. For another id the result is false and out stays as it was,
        // which is how a test plays a meeting that has left the list.
        if (meeting != info.Id()) return false;
        out = info;
        return true;
    }
    // The four change requests: recorded as (code, text) and sent by the raw client when there is one.
    void Change(uint32_t code, uint32_t meeting, const confsrv::test::Bytes& payload, std::string text) {
        // Recorded before it is sent, so the order in changes is the order in which the dialog
        // made its calls.
        changes.emplace_back(code, std::move(text));
        if (client) client->SendMeeting(confsrv::test::MeetingRecord(code, OwnId(), meeting, 0, payload));
    }
    // Adds the closing zero byte: "pw" becomes 3 bytes, and an empty text still sends 1 byte,
    // which is how a password is taken away.
    static confsrv::test::Bytes Terminated(std::string_view text) {
        confsrv::test::Bytes b(text.begin(), text.end());
        b.push_back(0);
        return b;
    }
    void ChangeMeetingName(uint32_t m, std::string_view t) override {
        Change(1024, m, Terminated(t), std::string(t));
    }
    void ChangeMeetingPassword(uint32_t m, std::string_view t) override {
        Change(1023, m, Terminated(t), std::string(t));
    }
    void ChangeMeetingDescription(uint32_t m, std::string_view t) override {
        Change(1025, m, Terminated(t), std::string(t));
    }
    void ChangeMeetingRoles(uint32_t m, const MeetingPlan& p) override {
        // The plan is kept whole for the tests to inspect; its bytes are no text, so the entry in
        // changes gets an empty one.
        plan = p;
        Change(1062, m, confsrv::test::Bytes(p.data(), p.data() + MeetingPlan::kSize), {});
    }
    // The code kept with the record tells which of the two requests the dialog chose: 2012 for
    // one's own record, 2031 for the administrator's change.
    void ModifyOwnInfo(const UserRecord& r) override { sent.emplace_back(2012, r); }
    void ModifyUserInfo(const UserRecord& r, uint32_t) override { sent.emplace_back(2031, r); }

    bool loggedIn = true;
    std::vector<uint32_t> userIds{2001, 2002, 2003, 2004};
    MeetingInfo info;  // the one meeting the meeting list holds
    std::vector<std::pair<uint32_t, std::string>> changes;
    // Not owned, and null means record only. A test that sets it must keep the client alive for as
    // long as the port is used.
    confsrv::test::TestClient* client = nullptr;
    // -1 is none of the dialogs' modes, so a dialog that never reports its mode is noticed.
    int32_t mode = -1;
    int enterAfterCreate = 0;
    bool created = false;
    int listRequests = 0;
    // Holds the plan of the latest create or role change; a later request overwrites it.
    MeetingPlan plan;
    std::vector<std::pair<uint32_t, std::string>> notes;
    std::vector<std::pair<uint32_t, UserRecord>> sent;
};

using Boxes = uitest::AnsweredBoxes;

// Grabs the dialog into data/<name>.png and checks that its labels were drawn.
void Shoot(wxWindow& w, const std::string& name) {
    w.Update();
    // Nothing ends this wait early: it gives the window 150 ms of events to finish painting.
    uitest::RunUiUntil([] { return false; }, 150);
    const wxImage shot = uitest::GrabClientArea(w);
    ASSERT_TRUE(shot.IsOk());
    const auto file = plat::DataFolder() / (name + ".png");
    EXPECT_TRUE(shot.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    // A window whose labels were not drawn would have few dark pixels, so more than 200 are asked
    // for.
    EXPECT_GT(uitest::DarkPixels(shot, wxRect(0, 0, shot.GetWidth(), shot.GetHeight())), 200) << name;
}

// Runs a dialog; steps() runs once it is open and must end it.
template <typename Dialog>
void RunWith(Dialog& dialog, const std::function<void(plat::ui::TemplateDialog&)>& steps) {
    // DoModal blocks, so the steps are queued beforehand and run inside its event loop. The
    // captured references stay valid because this function is still waiting in DoModal at that
    // time.
    wxTheApp->CallAfter([&] {
        steps(*dialog.Window());
        // Steps that leave the dialog open would block the whole run. The failure is noted and the
        // dialog ended, so the remaining tests can go on.
        if (dialog.Window() && dialog.Window()->IsModal()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.Window()->EndDialog(0);
        }
    });
    // Suits the dialogs that end with 0. The change dialog returns IDOK or IDCANCEL, so its test
    // queues the steps itself.
    EXPECT_EQ(dialog.DoModal(nullptr), 0);
}

class MeetingDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadLanguageFile("lang_en.ini"), 0);
        // Chosen to differ from the port's 950, so the two sources of a code page cannot be mixed
        // up unnoticed.
        CodePageInfo::Instance().SetSystemCodePage(936);
    }
    // Answers message boxes without a user and keeps their texts, so a test can also check that no
    // further box came up.
    Boxes boxes_;
};

TEST_F(MeetingDialogsTest, CreateSendsThePlanTheListRequestAndTheInvitations) {
    std::string error;
    auto server = confsrv::ConfServer::StartWithUsers("2001:alice:pw1\n", {}, nullptr, &error);
    ASSERT_TRUE(server) << error;
    confsrv::test::TestClient client;
    ASSERT_TRUE(client.Connect(server->TcpPort()) && client.LogIn(2001, "pw1"));
    RecordingPort port;
    // Set before the dialog runs, so that its requests reach the server as well as the recorder.
    port.client = &client;
    CCreateMeetingDialog dialog(port);
    using D = CCreateMeetingDialog;
    RunWith(dialog, [&](plat::ui::TemplateDialog& w) {
        // The mode has reached the port before any click, so opening the dialog is enough to
        // report it.
        EXPECT_EQ(port.mode, 2) << "chairman control is the opening mode";
        EXPECT_TRUE(plat::ui::IsDlgButtonChecked(&w, D::IDC_MODE2));
        EXPECT_TRUE(plat::ui::IsDlgButtonChecked(&w, D::IDC_JOIN));
        // Too short a name: a box, nothing sent, still open.
        plat::ui::SetDlgItemText(&w, D::IDC_NAME, "ab");
        dialog.OnOK();
        EXPECT_FALSE(port.created);
        EXPECT_TRUE(w.IsModal());
        plat::ui::SetDlgItemText(&w, D::IDC_NAME, "Weekly");
        plat::ui::SetDlgItemText(&w, D::IDC_PASSWORD, "pw");
        plat::ui::SetDlgItemText(&w, D::IDC_DESCRIPTION, "Planning");
        // Hours and minutes are separate fields and go out as one length: 1 * 60 + 30 = 90
        // minutes.
        plat::ui::SetDlgItemText(&w, D::IDC_HOURS, "1");
        plat::ui::SetDlgItemText(&w, D::IDC_MINUTES, "30");
        plat::ui::CheckDlgButton(&w, D::IDC_NO_RECORD, true);
        dialog.SetBegin(0x5F5E1000u);
        // Row 1 is 2002, row 2 is 2003, row 3 is 2004 and row 0 is 2001. Two rows are clicked as
        // secretary in turn; a meeting has one, so the later click wins and the plan names 2004.
        dialog.OnClickCell(1, MeetingRoleGrid::kSpeaker);
        dialog.OnClickCell(2, MeetingRoleGrid::kSecretary);
        dialog.OnClickCell(3, MeetingRoleGrid::kSecretary);
        dialog.OnClickCell(0, MeetingRoleGrid::kParticipator);
        Shoot(w, "create-meeting");
        dialog.OnOK();
    });
    // A single box for both presses of OK: the short name raised it, and the complete form raised
    // none.
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{GetLangText("MessageBoxInfo", "MeetingMustHasName")});
    ASSERT_TRUE(port.created);
    // The join box was ticked from the start and left alone, so the program is told to enter the
    // new meeting.
    EXPECT_EQ(port.enterAfterCreate, 1);
    EXPECT_EQ(port.listRequests, 1);
    EXPECT_EQ(port.plan.Mode(), 2u);
    EXPECT_EQ(port.plan.Secretary(), 2004u);
    EXPECT_EQ(port.plan.LengthMinutes(), 90u);
    EXPECT_EQ(port.plan.Begin(), 0x5F5E1000u);
    EXPECT_EQ(port.plan.CodePage(), 950u) << "the program's code page";
    EXPECT_TRUE(port.plan.RecordingForbidden());
    // Four rows were clicked and four notes go out. 2003 lost the secretary's mark to 2004, but
    // that does not cost it the invitation.
    ASSERT_EQ(port.notes.size(), 4u);
    EXPECT_EQ(port.notes[0].first, 2001u);
    EXPECT_EQ(port.notes[3].second, GetLangText("others", "InviteJoinMeeting") + "Weekly.");

    // The server created the meeting and lists it with the plan as sent.
    ASSERT_TRUE(client.Expect(1, 1002));
    // 1002 answers the create request and 1020 the list request, so both were understood by the
    // server.
    const auto page = client.Expect(1, 1020);
    ASSERT_TRUE(page);
    // Looks through the frames the server received for the create request, 1001. The plan lies
    // behind the 28 bytes before the MeetingInfo and its own offset kPlan in there, and must match
    // the port's copy byte for byte.
    bool planSeen = false;
    for (const auto& e : server->Traffic().Snapshot())
        if (e.dir == confsrv::TrafficEvent::Dir::kFromClient && e.Code() == 1001)
            planSeen = std::equal(port.plan.data(), port.plan.data() + MeetingPlan::kSize,
                                  e.data.begin() + 28 + MeetingInfo::kPlan);
    EXPECT_TRUE(planSeen);
}

TEST_F(MeetingDialogsTest, ClearLeavesModeOneTickedAndStoredAndCancelSendsNothing) {
    RecordingPort port;
    CCreateMeetingDialog dialog(port);
    using D = CCreateMeetingDialog;
    RunWith(dialog, [&](plat::ui::TemplateDialog& w) {
        plat::ui::SetDlgItemText(&w, D::IDC_NAME, "Weekly");
        plat::ui::CheckDlgButton(&w, D::IDC_ALL, true);
        // Ticking the box from code does not run its handler, so OnAll is called by hand, after
        // the tick it acts on.
        dialog.OnAll();
        EXPECT_EQ(dialog.Grid().Users(MeetingRoleGrid::kParticipator).size(), 4u);
        // A click on a marked cell takes the mark away. Three of four users are then left, so the
        // box for all must lose its tick.
        dialog.OnClickCell(1, MeetingRoleGrid::kParticipator);
        EXPECT_FALSE(plat::ui::IsDlgButtonChecked(&w, D::IDC_ALL));
        dialog.OnClear();
        // Clearing does not go back to the opening mode 2: it selects mode 1, and the port, the
        // dialog and the button must agree on that.
        EXPECT_EQ(port.mode, 1);
        EXPECT_EQ(dialog.Mode(), 1u);
        EXPECT_TRUE(plat::ui::IsDlgButtonChecked(&w, D::IDC_MODE1));
        EXPECT_EQ(plat::ui::GetDlgItemText(&w, D::IDC_NAME), "");
        EXPECT_TRUE(dialog.Grid().Users(MeetingRoleGrid::kParticipator).empty());
        dialog.OnCancel();
    });
    EXPECT_FALSE(port.created);
    EXPECT_TRUE(port.notes.empty());

    // Not logged in: the dialog closes and nothing goes out.
    port.loggedIn = false;
    // The same dialog object is opened a second time. RunWith reports a dialog that is still open
    // after OK, so this also checks that it closes.
    RunWith(dialog, [&](plat::ui::TemplateDialog& w) {
        plat::ui::SetDlgItemText(&w, D::IDC_NAME, "Weekly");
        dialog.OnOK();
    });
    EXPECT_FALSE(port.created);
}

TEST_F(MeetingDialogsTest, ChangeShowsTheStoredMeetingAndSendsTheFourRequestsInOrder) {
    std::string error;
    auto server = confsrv::ConfServer::StartWithUsers("2001:alice:pw1\n2002:bob:pw2\n", {}, nullptr, &error);
    ASSERT_TRUE(server) << error;
    confsrv::test::TestClient client;
    ASSERT_TRUE(client.Connect(server->TcpPort()) && client.LogIn(2001, "pw1"));
    // The chairman's meeting as the server keeps it: user 2001 speaks, 2002 and 2001 take part, 2003 is
    // the secretary.
    MeetingPlan stored = MeetingPlan::New();
    stored.SetMode(1);
    stored.SetSecretary(2003);
    stored.SetSpeakers({2001});
    // Given as 2002, 2001 on purpose: the grid reads them back in row order, as 2001, 2002.
    stored.SetParticipators({2002, 2001});
    stored.SetBegin(0x5F5E1000u);
    stored.SetLengthMinutes(45);
    stored.SetFlags(MeetingPlan::kFlagNoRecording);
    stored.SetCodePage(950);
    const MeetingInfo create = MeetingInfo::ForCreate(2001, "Weekly", "pw", "Old notes", stored);
    client.SendMeeting(confsrv::test::MeetingRecord(
        1001, 2001, 0, 0, confsrv::test::Bytes(create.data(), create.data() + MeetingInfo::kSize)));
    const auto created = client.Expect(1, 1002);
    ASSERT_TRUE(created);
    // The reply to the create request carries the id the server gave the meeting; the requests
    // below need it.
    const uint32_t meeting = created->Word(8);
    // Asks the server for its stored record, so the dialog is tested with what the server kept and
    // not with the local copy.
    client.SendMeeting(confsrv::test::MeetingRecord(1032, 2001, meeting, 0, {}));
    const auto record = client.Expect(1, 1033);
    ASSERT_TRUE(record);

    RecordingPort port;
    port.client = &client;
    // 20010 begins with the digits of 2001. Matching ids as text by their beginning would mark its
    // row as well.
    port.userIds = {2001, 2002, 2003, 2004, 20010};
    // The record starts after 28 bytes of the payload, and the size passed is shortened by the
    // same 28.
    port.info = MeetingInfo::Read(record->payload.data() + 28, record->payload.size() - 28);
    CChangeMeetingInfoDlg dialog(port);
    using D = CChangeMeetingInfoDlg;
    dialog.SetMeeting(meeting, "Weekly", port.info.Password(), port.info.Plan().Mode());
    // Longer than the name may be, so the request must carry just the first kNameChars characters.
    const std::string longName(35, 'n');
    // Queued by hand because this dialog ends with IDOK, while RunWith expects 0.
    wxTheApp->CallAfter([&] {
        plat::ui::TemplateDialog& w = *dialog.Window();
        EXPECT_EQ(plat::ui::GetDlgItemText(&w, D::IDC_NAME), "Weekly");
        EXPECT_EQ(plat::ui::GetDlgItemText(&w, D::IDC_PASSWORD), "pw") << "the chairman's own meeting";
        EXPECT_EQ(plat::ui::GetDlgItemText(&w, D::IDC_DESCRIPTION), "Old notes");
        EXPECT_TRUE(plat::ui::IsDlgButtonChecked(&w, D::IDC_MODE1));
        // Rows by exact id: 2001 speaks and takes part, the row of 20010 holds nothing.
        const MeetingRoleGrid& g = dialog.Grid();
        ASSERT_EQ(g.Size(), 5u);
        EXPECT_EQ(g.Users(MeetingRoleGrid::kSpeaker), std::vector<uint32_t>{2001});
        EXPECT_EQ(g.Users(MeetingRoleGrid::kParticipator), (std::vector<uint32_t>{2001, 2002}));
        EXPECT_EQ(g.Secretary(), 2003u);
        for (int c : {MeetingRoleGrid::kParticipator, MeetingRoleGrid::kSpeaker, MeetingRoleGrid::kSecretary})
            EXPECT_FALSE(g.Marked(4, c));
        Shoot(w, "change-meeting");
        dialog.OnClickCell(2, MeetingRoleGrid::kSecretary);  // the only secretary mark taken away
        // Row 3 is 2004, which had no mark. Speaking brings taking part with it, so the plan below
        // lists 2004 under both roles.
        dialog.OnClickCell(3, MeetingRoleGrid::kSpeaker);
        plat::ui::CheckDlgButton(&w, D::IDC_MODE2, true);
        // An empty password field is a real change: it is sent and removes the password.
        plat::ui::SetDlgItemText(&w, D::IDC_PASSWORD, "");
        plat::ui::SetDlgItemText(&w, D::IDC_NAME, longName);
        plat::ui::SetDlgItemText(&w, D::IDC_DESCRIPTION, "New notes");
        dialog.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(nullptr), plat::ui::IDOK);
    // The order is name, password, description, roles. It does not follow the code numbers, since
    // 1024 comes before 1023.
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {1024, longName.substr(0, D::kNameChars)}, {1023, ""}, {1025, "New notes"}, {1062, ""}};
    EXPECT_EQ(port.changes, expected);
    EXPECT_EQ(port.plan.Mode(), 2u);
    EXPECT_EQ(port.plan.Speakers(), (std::vector<uint32_t>{2001, 2004}));
    EXPECT_EQ(port.plan.Participators(), (std::vector<uint32_t>{2001, 2002, 2004}));
    EXPECT_EQ(port.plan.Secretary(), 2003u) << "no mark keeps the old secretary";
    // Begin, length, recording flag and code page were not touched in the dialog and must come
    // back from the stored plan; a plan built afresh would lose them.
    EXPECT_EQ(port.plan.Begin(), 0x5F5E1000u);
    EXPECT_EQ(port.plan.LengthMinutes(), 45u);
    EXPECT_TRUE(port.plan.RecordingForbidden());
    EXPECT_EQ(port.plan.CodePage(), 950u);
    // The server took all four: its last record carries the new name, no password and the new plan.
    std::optional<confsrv::test::Frame> last;
    // Each change brings one 1033 record. All four are read and the last kept, because an earlier
    // one would show a meeting that is only partly changed.
    for (int i = 0; i < 4; ++i) {
        last = client.Expect(1, 1033);
        ASSERT_TRUE(last) << i;
    }
    const MeetingInfo changed = MeetingInfo::Read(last->payload.data() + 28, last->payload.size() - 28);
    EXPECT_EQ(std::string(changed.Name()), longName.substr(0, D::kNameChars));
    EXPECT_FALSE(changed.HasPassword());
    EXPECT_EQ(std::string(changed.Description()), "New notes");
    EXPECT_EQ(changed.Plan().Mode(), 2u);

    // A stored mode without a button ticks none and stays; a meeting gone from the list sends nothing.
    port.changes.clear();
    dialog.SetMeeting(meeting, "Weekly", "", 7);
    wxTheApp->CallAfter([&] {
        for (int id : {D::IDC_MODE0, D::IDC_MODE1, D::IDC_MODE2, D::IDC_MODE3})
            EXPECT_FALSE(plat::ui::IsDlgButtonChecked(dialog.Window(), id));
        dialog.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(nullptr), plat::ui::IDOK);
    // With no button ticked the dialog falls back on the mode it was given, so 7 is sent
    // unchanged.
    EXPECT_EQ(port.plan.Mode(), 7u);
    // All four requests go out again although the form was not edited: the dialog does not leave
    // out unchanged fields.
    EXPECT_EQ(port.changes.size(), 4u);
    port.changes.clear();
    // The port knows only the id in info, so the next number is not found. OK then ends the dialog
    // with IDCANCEL.
    dialog.SetMeeting(meeting + 1, "Gone", "", 0);
    wxTheApp->CallAfter([&] { dialog.OnOK(); });
    EXPECT_EQ(dialog.DoModal(nullptr), plat::ui::IDCANCEL);
    EXPECT_TRUE(port.changes.empty());
}

TEST_F(MeetingDialogsTest, PlanSendsTheNoticeToPickedUsers) {
    RecordingPort port;
    CMPlanDlg dialog(port);
    RunWith(dialog, [&](plat::ui::TemplateDialog& w) {
        plat::ui::SetDlgItemText(&w, CMPlanDlg::IDC_NOTICE, "Review on Monday at ten");
        // Each click turns a row's pick on or off. Row 3 is clicked twice and ends up unpicked, so
        // rows 0 and 2 remain, which are 2001 and 2003.
        dialog.OnClickRow(0);
        dialog.OnClickRow(2);
        dialog.OnClickRow(3);
        dialog.OnClickRow(3);
        Shoot(w, "plan-meeting");
        dialog.OnOK();
    });
    ASSERT_EQ(port.notes.size(), 2u);
    EXPECT_EQ(port.notes[0], (std::pair<uint32_t, std::string>{2001, "Review on Monday at ten"}));
    EXPECT_EQ(port.notes[1].first, 2003u);
    EXPECT_TRUE(boxes_.Texts().empty());

    port.notes.clear();
    RunWith(dialog, [&](plat::ui::TemplateDialog& w) {
        // 257 characters are too many. The dialog stays open and shows no box, as the single text
        // checked at the end proves.
        plat::ui::SetDlgItemText(&w, CMPlanDlg::IDC_NOTICE, std::string(257, 'x'));
        dialog.OnClickRow(0);
        dialog.OnOK();
        EXPECT_TRUE(w.IsModal()) << "an over-long notice is refused";
        plat::ui::SetDlgItemText(&w, CMPlanDlg::IDC_NOTICE, "short");
        // The second click on row 0 takes its pick away again, so the short notice has nobody to
        // go to. That raises the box, and the dialog still closes.
        dialog.OnClickRow(0);
        dialog.OnOK();
    });
    // This also shows that picks do not outlast a run: 2003, picked in the first one, gets nothing
    // here.
    EXPECT_TRUE(port.notes.empty());
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{GetLangText("MessageBoxInfo", "InfoNoUsers")});
}

TEST_F(MeetingDialogsTest, UserInformationInItsThreeModes) {
    RecordingPort port;
    UserRecord own;
    // The same id as the port's OwnId, so all three modes below work on the user's own record.
    own.SetUserId(2001);
    own.SetName("alice");
    own.SetPassword("pw1");
    own.SetPhone("555-0100");
    own.SetRemark("home page http://example.org/alice and more");
    // The value 3 sets the two lowest bits; the administrator's part below checks that bit 0 goes
    // away.
    own.SetRights(3, 0xFF);
    using D = CUserInfoEx;

    CUserInfoEx view(port);
    view.SetUser(own, "view_only");
    RunWith(view, [&](plat::ui::TemplateDialog& w) {
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_CANCEL)->IsShown());
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_NEW_PWD)->IsShown());
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_REMARK)->IsShown());
        EXPECT_TRUE(plat::ui::GetDlgItem(&w, D::IDC_LINK)->IsShown());
        // The address is cut out of the remark and ends at the blank, without the words around it.
        EXPECT_EQ(view.LinkAddress(), "http://example.org/alice");
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_ADMIN)->IsEnabled());
        EXPECT_EQ(plat::ui::GetDlgItemText(&w, D::IDC_MODIFY), GetLangText("user_infomation", "Sure"));
        Shoot(w, "user-info-view");
        // In this mode the button is labelled as a plain confirmation and just closes the dialog,
        // so nothing is sent.
        view.OnModify();
    });
    EXPECT_TRUE(port.sent.empty());
    EXPECT_FALSE(CUserInfoEx::OpenWebAddress("file:///etc/passwd"));
    // This one begins like a web address but contains "$(" and a blank, and is refused all the
    // same.
    EXPECT_FALSE(CUserInfoEx::OpenWebAddress("http://x.test/$(reboot) y"));

    CUserInfoEx self(port);
    self.SetUser(own, "self_modify");
    RunWith(self, [&](plat::ui::TemplateDialog& w) {
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_ADMIN)->IsShown());
        EXPECT_TRUE(plat::ui::GetDlgItem(&w, D::IDC_OLD_PWD)->IsShown());
        EXPECT_EQ(plat::ui::GetDlgItemText(&w, D::IDC_PHONE), "555-0100");
        plat::ui::SetDlgItemText(&w, D::IDC_NEW_PWD, "pw2");
        // A new password needs the old one. The wrong one raises a box and keeps the dialog open;
        // the right one then sends the record.
        plat::ui::SetDlgItemText(&w, D::IDC_OLD_PWD, "bad");
        Shoot(w, "user-info-self");
        self.OnModify();
        EXPECT_TRUE(w.IsModal());
        plat::ui::SetDlgItemText(&w, D::IDC_OLD_PWD, "pw1");
        self.OnModify();
    });
    // One record for two presses, so the attempt with the wrong password sent nothing.
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].first, 2012u);
    EXPECT_EQ(port.sent[0].second.Password(), "pw2");
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{GetLangText("MessageBoxInfo", "InfoOldPWDNotMatch")});

    CUserInfoEx admin(port);
    admin.SetUser(own, "admin_modify");
    RunWith(admin, [&](plat::ui::TemplateDialog& w) {
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_OLD_PWD)->IsShown());
        EXPECT_FALSE(plat::ui::GetDlgItem(&w, D::IDC_ADMIN)->IsEnabled()) << "not on the own record";
        // The rights started as 3, binary 11. With this box ticked the record goes out with bit 0
        // cleared.
        plat::ui::CheckDlgButton(&w, D::IDC_AUDIT, true);
        // With this tick the password is left as it was, so the record still carries "pw1".
        plat::ui::CheckDlgButton(&w, D::IDC_KEEP_PWD, true);
        Shoot(w, "user-info-admin");
        admin.OnModify();
    });
    // The port's list still holds the record from the self_modify run, so the administrator's is
    // the second, at index 1.
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[1].first, 2031u);
    EXPECT_EQ(port.sent[1].second.Rights() & 1, 0);
    EXPECT_EQ(port.sent[1].second.Password(), "pw1");
}

}  // namespace
