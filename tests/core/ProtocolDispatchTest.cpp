// Dispatch of received login and meeting records to the protocol layer's operations and listeners, and
// the builders' limits and priorities. Records are written here byte by byte, apart from the builders.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProtocolFixtures.h"
#include "RecordingClient.h"
#include "confserver/TestClient.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

using confsrv::test::SetU32;
using confsrv::test::U32;

// The text goes in without a closing zero and the buffer is not enlarged, so offset plus length
// must lie within b, and the zero that ends the text has to be there already.
void PutText(Bytes& b, size_t offset, const std::string& text) {
    std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Four little words open the record: code at 0, user at 4, arg at 8 and arg2 at 12. The shared
// helper takes the first three, so arg2 is written over its result. Tests that cut records short
// rely on these offsets.
Bytes LoginRec(uint32_t code, uint32_t user, uint32_t arg = 0, uint32_t arg2 = 0) {
    Bytes b = confsrv::test::LoginRecord(code, user, arg);
    SetU32(b, 12, arg2);
    return b;
}

// Takes target before subType, while the helper wants target last; both are uint32_t, so swapping
// them would compile without complaint. The result is a 28-byte header, with the payload length at
// offset 24, followed by the payload.
Bytes MeetRec(uint32_t code, uint32_t user, uint32_t meeting, uint32_t target, uint32_t subType,
              const Bytes& payload) {
    return confsrv::test::MeetingRecord(code, user, meeting, subType, payload, target);
}

// A page is three words (page, pages, count) and then the ids. The fixed 812 bytes are 12 + 4 *
// 200, so at most 200 ids fit; with fewer, the rest stays zero.
Bytes IdPage(uint32_t page, uint32_t pages, const std::vector<uint32_t>& ids) {
    Bytes b(812, 0);
    SetU32(b, 0, page);
    SetU32(b, 4, pages);
    SetU32(b, 8, static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) SetU32(b, 12 + 4 * i, ids[i]);
    return b;
}

// A list control that notes each record it sees in the client's log.
class NotingLoginList : public LoginListener {
public:
    // Keeps a reference to the client and the bare name pointer, so the client must outlive the
    // list and the name should be a literal.
    NotingLoginList(RecordingClient& c, const char* name) : client_(c), name_(name) {}
    void OnPacket(const LoginPacket& p) override { client_.Note(name_, p.Code()); }

private:
    RecordingClient& client_;
    const char* name_;
};

// The meeting-side counterpart gets raw bytes instead of a parsed packet, so it has to pick the
// code out itself.
class NotingMeetingList : public MeetingListener {
public:
    NotingMeetingList(RecordingClient& c, const char* name) : client_(c), name_(name) {}
    void OnPacket(const uint8_t* record, uint32_t length) override {
        // Joins the two low bytes of the little-endian code word, which is enough for codes below
        // 65,536: 1020 arrives as 0xFC, 0x03 and gives 0xFC + 0x300. The record must hold at least
        // two bytes.
        client_.Note(name_, uint32_t{record[0]} | uint32_t{record[1]} << 8);
        lengths.push_back(length);
    }
    // Length of each record as handed to the listener, which shows whether padding was cut off
    // before the call.
    std::vector<uint32_t> lengths;

private:
    RecordingClient& client_;
    const char* name_;
};

// The id the fixture's client regards as its own; 1002 plays another user in the login tests.
// Several codes act differently depending on which of the two a record names.
constexpr uint32_t kOwn = 1001;

class DispatchTest : public ::testing::Test {
protected:
    // Both values are set before each test because dispatch compares a record's user with the own
    // id, and the login builders write the id and the password into what they send.
    DispatchTest() {
        client.SetOwnUserId(kOwn);
        client.SetPassword("secret1");
    }
    // Left to each test rather than done in the constructor, because an attached list changes the
    // outcome: 1020, 1022 and 1033 then go to the list and not to the client's operation. The two
    // qualified calls choose between the login and the meeting dealer, which both have an
    // AttachUserList.
    void AttachAll() {
        client.ClientLoginDealer::AttachUserList(&loginUsers);
        client.AttachAllUserList(&loginAll);
        client.AttachMeetingList(&meetingList);
        client.ClientMeetingDealer::AttachUserList(&meetingUsers);
    }
    // Feeds one record to the login dealer and returns just the events it caused, since the log is
    // cleared first. A record with an unknown code still counts as accepted; false is expected
    // when the record is too long.
    Lines Login(const Bytes& rec, bool accepted = true) {
        client.log.Clear();
        EXPECT_EQ(client.ClientLoginDealer::OnReceive(rec.data(), static_cast<uint32_t>(rec.size())),
                  accepted);
        return client.log.Events();
    }
    // Same procedure for the meeting dealer. Here false is expected when the header or the payload
    // length does not fit; an unknown code such as 4242 is accepted and simply causes no event.
    Lines Meeting(const Bytes& rec, bool accepted = true) {
        client.log.Clear();
        EXPECT_EQ(client.ClientMeetingDealer::OnReceive(rec.data(), static_cast<uint32_t>(rec.size())),
                  accepted);
        return client.log.Events();
    }

    // Declared before the four lists because their initializers bind a reference to it; members
    // are built in declaration order and destroyed in reverse, so the lists also go first.
    RecordingClient client{0x0100007F, 1, 1, nullptr, true};
    NotingLoginList loginUsers{client, "user-list"};
    NotingLoginList loginAll{client, "all-list"};
    NotingMeetingList meetingList{client, "meeting-list"};
    NotingMeetingList meetingUsers{client, "user-list"};
};

// Lists and operations write to the same log, so each expected sequence checks the order of the
// calls as well as their arguments. For the own 2006 the user list comes first, then the
// operation, then the all-users list; for another user's 2006 only the all-users list is told.
TEST_F(DispatchTest, LoginCodesReachTheirOperationsAndListenersInOrder) {
    AttachAll();
    // Attaching also gives the list a pointer back to its dealer, one for each kind of list.
    EXPECT_EQ(loginAll.LoginDealer(), &client);
    EXPECT_EQ(meetingList.MeetingDealer(), &client);
    // A relay carries its length at 16 and its bytes at 20, so the 3 written next makes exactly
    // \"abc\" the message.
    Bytes relay = LoginRec(2008, 1002, kOwn, 1997);
    SetU32(relay, 16, 3);
    PutText(relay, 20, "abc");
    Bytes value = LoginRec(2009, 1002);
    SetU32(value, 1056, 77);
    // Two text fields are filled with different words so that reading the wrong one would show:
    // the text at 16 must be reported and the one at 1060 must not.
    Bytes text = LoginRec(2026, 0);
    PutText(text, 16, "notice");
    PutText(text, 1060, "other field");
    Bytes text27 = text;
    SetU32(text27, 0, 2027);
    // The id page is laid over the record from offset 16, which puts page at 16, pages at 20,
    // count at 24 and the ids from 28. The 5 in arg2 comes out after the count in the expected
    // line.
    Bytes online = LoginRec(2011, kOwn, 0, 5);
    const Bytes page = IdPage(1, 2, {1001, 1002});
    std::copy(page.begin(), page.end(), online.begin() + 16);
    // The id sits at 56, the name at 61 and three numbers from 1060. The middle number is
    // 0xFFFFFFFF and is expected as -1, so it has to be read as signed.
    Bytes info = LoginRec(2004, 1002, 1002);
    SetU32(info, 56, 1002);
    PutText(info, 61, "bob");
    SetU32(info, 1060, 1);
    SetU32(info, 1064, 0xFFFFFFFF);
    SetU32(info, 1068, 7);
    struct Case {
        const char* what;
        Bytes rec;
        Lines expected;
    };
    // clang-format off
    const Case cases[] = {
        {"1999", LoginRec(1999, kOwn), {}},
        {"own 2001", LoginRec(2001, kOwn), {"OnLoginResult 1 0", "all-list 2001"}},
        {"other's 2001", LoginRec(2001, 1002), {"all-list 2001"}},
        {"2002", LoginRec(2002, kOwn, 2037), {"OnLoginResult 0 2037"}},
        {"2004", info, {"user-list 2004", "all-list 2004", "OnUserInfo 1002 1002 bob 1 -1 7"}},
        {"own 2006", LoginRec(2006, kOwn), {"user-list 2006", "OnLogout 1", "all-list 2006"}},
        {"other's 2006", LoginRec(2006, 1002), {"all-list 2006"}},
        {"2007", LoginRec(2007, kOwn), {"OnLogout 0"}},
        {"2008", relay, {"OnUserMessage 1002 abc"}},
        {"2009", value, {"On2009 77"}},
        {"2011", online, {"all-list 2011", "OnOnlineUsers 1001 1 2 2 5 1001,1002"}},
        {"2014", LoginRec(2014, kOwn), {"OnModifyResult 0"}},
        {"2021", LoginRec(2021, 1002), {"OnScreenViewRefusedUI 1002"}},
        {"2022", LoginRec(2022, 1002), {"OnScreenViewRequestUI 1002"}},
        {"2023", LoginRec(2023, 1002, 9), {"OnScreenViewStartUI 1002 9"}},
        {"2026", text, {"On2026UI notice"}},
        {"2027", text27, {"On2027UI notice"}},
        {"unknown", LoginRec(3000, kOwn), {}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Login(c.rec), c.expected) << c.what;
    // Covers the whole table at once: none of these records may make the client send an answer.
    EXPECT_TRUE(client.TakeSent().empty());
}

TEST_F(DispatchTest, LoginRecordsOfEveryLengthAreReadWithinBounds) {
    // Longer than a record: refused, nothing happens.
    Bytes longer = LoginRec(2002, kOwn, 2034);
    // A login record is 1,460 bytes, so a single extra byte is enough to have it refused.
    longer.push_back(0);
    EXPECT_EQ(Login(longer, false), Lines{});
    // Shorter: read as if zero-filled.
    const Bytes rec = LoginRec(2002, kOwn, 2034);
    // Twelve bytes still include the argument at 8 to 11, hence 2034. The next check keeps only
    // six bytes: the code and the low half of the user survive, 1001 fits in that half, and the
    // argument reads as 0.
    EXPECT_EQ(Login(Bytes(rec.begin(), rec.begin() + 12)), Lines{"OnLoginResult 0 2034"});
    EXPECT_EQ(Login(Bytes(rec.begin(), rec.begin() + 6)), Lines{"OnLoginResult 0 0"});
    // An empty record reads as code 0, which no operation takes, so it is accepted without any
    // event.
    EXPECT_EQ(Login(Bytes{}), Lines{});
    // A relay whose length word exceeds what a relay may carry is dropped; 1,400 bytes pass.
    Bytes relay = LoginRec(2008, 1002, kOwn, 1997);
    // One byte over the limit drops the message but not the record: OnReceive still reports it as
    // accepted, unlike a record that is itself too long.
    SetU32(relay, 16, 1401);
    EXPECT_EQ(Login(relay), Lines{});
    SetU32(relay, 16, 1400);
    ASSERT_EQ(Login(relay).size(), 1u);
    // A text without its zero ends at the end of the record; a cut record's text at the cut.
    Bytes text = LoginRec(2026, 0);
    // The text field runs from 16 to the end of the record, 1460 - 16 = 1444 characters with no
    // zero among them. The copy cut to 20 bytes leaves 20 - 16 = 4 characters.
    std::fill(text.begin() + 16, text.end(), 'x');
    EXPECT_EQ(Login(text), Lines{"On2026UI " + std::string(1444, 'x')});
    EXPECT_EQ(Login(Bytes(text.begin(), text.begin() + 20)), Lines{"On2026UI xxxx"});
    // An online page that claims more ids than a page holds yields 200.
    Bytes online = LoginRec(2011, kOwn);
    // The count of the page that starts at 16 is at 16 + 8 = 24. The claimed 250 must be lowered
    // to 200 before the ids are read.
    SetU32(online, 24, 250);
    client.log.Clear();
    client.ClientLoginDealer::OnReceive(online.data(), 1460);
    const Lines lines = client.log.Events();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line is compared; the long list of ids that follows does not matter
    // here.
    EXPECT_EQ(lines[0].rfind("OnOnlineUsers 1001 0 0 200 0 ", 0), 0u) << lines[0];
}

// Logging in by name starts without an own id. The server's 2029 brings one in its user word, and
// the 2040 sent back carries that id at 4 and, at 8, the number that was given to LoginByName, so
// the client has to remember it in between.
TEST_F(DispatchTest, AssignedIdIsTakenAndAnsweredWith2040) {
    client.SetOwnUserId(0);
    client.LoginByName("carol", 0x100000FA);
    // Discards the login record so that the 2040 is the only thing left to take below.
    client.TakeSent();
    EXPECT_EQ(Login(LoginRec(2029, 1234)), Lines{});
    EXPECT_EQ(client.OwnUserId(), 1234u);
    const auto sent = client.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0].bytes, 0), 2040u);
    EXPECT_EQ(U32(sent[0].bytes, 4), 1234u);
    EXPECT_EQ(U32(sent[0].bytes, 8), 0x100000FAu);
}

// Both confirmations report success to the user interface, so comparing the stored password is
// what shows that another user's record leaves it alone.
TEST_F(DispatchTest, ConfirmedChangeReplacesThePasswordOnlyForTheOwnRecord) {
    Bytes other = LoginRec(2013, 1002);
    PutText(other, 16, "theirs");
    EXPECT_EQ(Login(other), Lines{"OnModifyResult 1"});
    EXPECT_EQ(client.Password(), "secret1");
    Bytes own = LoginRec(2013, kOwn);
    // Writes 44 characters from offset 16, more than the password may hold. Only the first 31 may
    // be taken over, the 32nd byte of the field being kept for the closing zero.
    std::fill(own.begin() + 16, own.begin() + 60, 'q');
    EXPECT_EQ(Login(own), Lines{"OnModifyResult 1"});
    EXPECT_EQ(client.Password(), std::string(31, 'q'));
    // Each confirmed change asks for the own record again (2003 for the own id).
    const auto sent = client.TakeSent();
    // The confirmation for the other user triggers a request too, so there are two; the second
    // one, caused by the own record, is checked in detail.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(U32(sent[1].bytes, 0), 2003u);
    EXPECT_EQ(U32(sent[1].bytes, 8), kOwn);
}

TEST_F(DispatchTest, LoginBuildersKeepTheirLimits) {
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call. The refused 1,401 bytes must leave nothing behind, which the single sent
    // record confirms.
    EXPECT_TRUE(client.SendToUser(1002, Bytes(1400, 7).data(), 1400));
    EXPECT_FALSE(client.SendToUser(1002, Bytes(1401, 7).data(), 1401));
    auto sent = client.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(U32(sent[0].bytes, 16), 1400u);

    // Longer than the field on purpose: setting it succeeds, and the cut shows up in the logout
    // record that is sent next.
    client.SetPassword(std::string(40, 'k'));
    client.Logout();
    // The name field starts at 1060 and ends with the record at 1460, which leaves 400 bytes: 399
    // characters and a zero fit, 400 characters do not.
    EXPECT_EQ(client.LoginByName(std::string(399, 'n'), 1), 0);
    EXPECT_EQ(client.LoginByName(std::string(400, 'n'), 1), -1);
    // A login whose name would not fit is refused before anything starts.
    client.SetLoginName(std::string(400, 'n'));
    EXPECT_EQ(client.Login(kOwn, "pw", 1), -1);
    EXPECT_EQ(client.State(), CMeetingClient::kLoggedOut);
    sent = client.TakeSent();
    // The logout and the login with 399 characters. Neither of the two refused logins may have
    // sent anything.
    ASSERT_EQ(sent.size(), 2u);
    // The password field covers 16 to 47, 32 bytes. Of the 40 characters set, 31 are expected,
    // followed by a zero.
    Bytes field(sent[0].bytes.begin() + 16, sent[0].bytes.begin() + 48);
    Bytes expected(32, 0);
    std::fill(expected.begin(), expected.begin() + 31, 'k');
    EXPECT_EQ(field, expected);
    EXPECT_EQ(sent[1].bytes[1060 + 398], 'n');
    EXPECT_EQ(sent[1].bytes[1060 + 399], 0);
    for (const auto& s : sent) {
        EXPECT_EQ(s.channel, 2u);
        EXPECT_EQ(s.priority, 1);
        EXPECT_EQ(s.bytes.size(), 1460u);
    }
}

// Many codes come in pairs that share an operation, with a last argument of 1 for one code and 0
// for the other: 1015 and 1017 both reach OnEnterMeeting. Some pairs differ further: 1003 reports
// meeting 0 although the record says 7, and 1038 also sets the main place while 1041 does not.
TEST_F(DispatchTest, MeetingCodesReachTheirOperationsAndListeners) {
    AttachAll();
    const Bytes none{0};
    // The number in 1037 to 1042 travels as decimal text. Leading blanks are skipped and reading
    // stops at the first other character, so \" 42x\" gives 42 and \"z\" gives 0. Eleven nines
    // exceed 32 bits and give 4294967295. The text may lack its zero, in which case the payload
    // length ends it, as in the 1040 row.
    struct Case {
        Bytes rec;
        Lines expected;
    };
    // clang-format off
    const Case cases[] = {
        {MeetRec(100, 5, 7, 0, 5, {1, 2}), {"OnMeetingData 5 7 5 0102"}},
        {MeetRec(101, 5, 7, 0, 3, {9}), {"OnMainPlaceData 5 7 3 09"}},
        {MeetRec(1002, 5, 7, 0, 0, none), {"meeting-list 1002", "OnCreateMeeting 5 7"}},
        {MeetRec(1003, 5, 7, 0, 0, none), {"OnCreateMeeting 5 0"}},
        {MeetRec(1005, 5, 7, 0, 0, none), {"meeting-list 1005", "OnDeleteMeeting 5 7 1"}},
        {MeetRec(1006, 5, 7, 0, 0, none), {"OnDeleteMeeting 5 7 0"}},
        {MeetRec(1009, 5, 7, 9, 3, none), {"OnMediaControl 5 7 9 3 1"}},
        {MeetRec(1010, 5, 7, 9, 2, none), {"OnMediaControl 5 7 9 2 0"}},
        {MeetRec(1011, 5, 7, 9, 3, none), {"On1011 5 7 9 3 1"}},
        {MeetRec(1012, 5, 7, 9, 3, none), {"On1011 5 7 9 3 0"}},
        {MeetRec(1015, 5, 7, 0, 0, none), {"user-list 1015", "OnEnterMeeting 5 7 1"}},
        {MeetRec(1016, 5, 7, 0, 0, none), {"user-list 1016", "OnLeaveMeeting 5 7 1"}},
        {MeetRec(1017, 5, 7, 0, 0, none), {"OnEnterMeeting 5 7 0"}},
        {MeetRec(1018, 5, 7, 0, 0, none), {"OnLeaveMeeting 5 7 0"}},
        {MeetRec(1020, 5, 0, 0, 0, IdPage(1, 1, {7})), {"meeting-list 1020"}},
        {MeetRec(1022, 5, 7, 0, 0, IdPage(1, 1, {5})), {"user-list 1022"}},
        {MeetRec(1026, 5, 7, 0, 0, none), {"On1026 5 7 1"}},
        {MeetRec(1029, 5, 7, 0, 0, none), {"On1026 5 7 0"}},
        {MeetRec(1027, 5, 7, 0, 0, none), {"On1027 5 7 1"}},
        {MeetRec(1030, 5, 7, 0, 0, none), {"On1027 5 7 0"}},
        {MeetRec(1028, 5, 7, 0, 0, none), {"On1028 5 7 1"}},
        {MeetRec(1031, 5, 7, 0, 0, none), {"On1028 5 7 0"}},
        {MeetRec(1033, 5, 7, 0, 0, Bytes(1284, 0)), {"meeting-list 1033"}},
        {MeetRec(1037, 5, 7, 9, 0, {' ', '4', '2', 'x', 0}), {"OnSetAdministrator 5 7 9 42 1"}},
        {MeetRec(1040, 5, 7, 9, 0, {'4', '2'}), {"OnSetAdministrator 5 7 9 42 0"}},
        {MeetRec(1038, 5, 7, 77, 0, {'1', 0}), {"OnSetMainVideo 5 7 77 1 1", "OnSetMainPlace 77"}},
        {MeetRec(1041, 5, 7, 77, 0, {'1', 0}), {"OnSetMainVideo 5 7 77 1 0"}},
        {MeetRec(1039, 5, 7, 9, 0, {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'}),
         {"On1039 5 7 9 4294967295 1"}},
        {MeetRec(1042, 5, 7, 9, 0, {'z'}), {"On1039 5 7 9 0 0"}},
        {MeetRec(1044, 5, 7, 9, 0, none), {"On1044 5 7 9 1"}},
        {MeetRec(1045, 5, 7, 9, 0, none), {"On1044 5 7 9 0"}},
        {MeetRec(1048, 5, 7, 0, 4, none), {"On1048 7 5 4 1"}},
        {MeetRec(1050, 5, 7, 0, 4, none), {"On1048 7 5 4 0"}},
        {MeetRec(1049, 5, 7, 0, 4, none), {"On1049 7 5 4 1"}},
        {MeetRec(1051, 5, 7, 0, 4, none), {"On1049 7 5 4 0"}},
        {MeetRec(1052, 5, 7, 9, 1081, {0xAB}), {"OnPrivateData 5 7 1081 ab"}},
        {MeetRec(1055, 5, 7, 0, 0, IdPage(2, 3, {4, 5})), {"On1055 5 7 3 2 2 4,5"}},
        {MeetRec(1056, 5, 7, 0, 2, none), {"OnMediaStartRequest 5 7 2"}},
        {MeetRec(1057, 5, 7, 0, 3, none), {"OnMediaStopRequest 5 7 3"}},
        {MeetRec(1063, 5, 7, 0, 0, none), {"On1063 5 7 1"}},
        {MeetRec(1064, 5, 7, 0, 0, none), {"On1063 5 7 0"}},
        {MeetRec(1066, 5, 7, 0, 0, IdPage(1, 1, {1, 2, 3})), {"On1066UI 5 7 3 1,2,3"}},
        {MeetRec(1072, 5, 7, 0, 0, none), {"OnSpeakRequestUI 5"}},
        {MeetRec(4242, 5, 7, 0, 0, none), {}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Meeting(c.rec), c.expected) << "code " << U32(c.rec, 0);
}

// Calls no AttachAll, so the codes that an attached list would take over reach the client's own
// operations. The short 1022 page holds only its first word: page is 1, while pages and count read
// as 0 and the id list prints as \"-\".
TEST_F(DispatchTest, ListsAndInformationReachTheOperationsWhenNoListenerIsAttached) {
    EXPECT_EQ(Meeting(FixturePayload("meeting_1020.hex")),
              Lines{"OnMeetingList 1001 1 1 200 " +
                    RecordingClient::Ids(std::vector<uint32_t>(200, 0x01010101).data(), 200)});
    EXPECT_EQ(Meeting(MeetRec(1022, 5, 7, 0, 0, IdPage(1, 1, {5, 6}))),
              Lines{"OnMeetingUsers 5 7 1 1 2 5,6"});
    // A page shorter than its full size is read as if zero-filled.
    EXPECT_EQ(Meeting(MeetRec(1022, 5, 7, 0, 0, {1, 0, 0, 0})), Lines{"OnMeetingUsers 5 7 0 1 0 -"});
    EXPECT_EQ(Meeting(FixturePayload("meeting_1033.hex")),
              Lines{"OnMeetingInfo 1001 7 1002 1593835520 1002 " + std::string(31, 'R') + " Weekly 3 936"});
    // The two bytes reach none of the reported fields: the numbers come out as 0 and the texts
    // empty. The last value is 936 all the same, so it has a default for zero-filled input.
    EXPECT_EQ(Meeting(MeetRec(1033, 5, 7, 0, 0, {'A', 'b'})),
              Lines{"OnMeetingInfo 5 7 0 0 0  " + std::string(" 0 936")});
}

TEST_F(DispatchTest, MeetingRecordsThatDoNotFitAreDropped) {
    const Bytes ok = MeetRec(100, 5, 7, 0, 1, {1, 2, 3});
    struct Case {
        const char* what;
        Bytes rec;
    };
    // The payload length is the word at 24. Three payload bytes arrived, so a claim of 4 is one
    // too many.
    Bytes longer = ok;
    SetU32(longer, 24, 4);  // claims more than arrived
    // 28 header bytes and 31,965 payload bytes make 31,993, one above the largest record. The
    // final check of this test sends exactly 31,992 and expects it to be dispatched.
    Bytes huge = MeetRec(100, 5, 7, 0, 1, Bytes(31992 - 28 + 1, 0));
    // Added to the header size in 32 bits, this length wraps round: 28 + 0xFFFFFFFF gives 27,
    // which would seem to fit the 31 bytes received. The length check has to hold up against that.
    Bytes wrap = ok;
    SetU32(wrap, 24, 0xFFFFFFFF);
    // clang-format off
    const Case cases[] = {
        {"header cut", Bytes(ok.begin(), ok.begin() + 27)},
        {"empty", Bytes{}},
        {"payload length beyond the record", longer},
        {"payload length wrapping", wrap},
        {"31,993 bytes", huge},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Meeting(c.rec, false), Lines{}) << c.what;
    EXPECT_EQ(Meeting(MeetRec(100, 5, 7, 0, 1, Bytes(31992 - 28, 0))).size(), 1u);
}

TEST_F(DispatchTest, PaddedMeetingRecordsAreReadUpToTheirPayloadLength) {
    // A server that pads its records to a fixed size: the payload length rules, the padding is not read.
    AttachAll();
    // Grows to 28 + 2 + 30 = 60 bytes while the length word still says 2, so none of the 0xEE
    // bytes may appear in the event.
    Bytes data = MeetRec(100, 5, 7, 0, 5, {1, 2});
    data.insert(data.end(), 30, 0xEE);
    EXPECT_EQ(Meeting(data), (Lines{"OnMeetingData 5 7 5 0102"}));
    Bytes created = MeetRec(1002, 5, 7, 0, 0, {0});
    created.insert(created.end(), 100, 0xEE);
    EXPECT_EQ(Meeting(created), (Lines{"meeting-list 1002", "OnCreateMeeting 5 7"}));
    // The list is given 29 bytes, the header and the declared payload, although 129 arrived. There
    // is one entry because the 100 record before it does not go to this list.
    EXPECT_EQ(meetingList.lengths, (std::vector<uint32_t>{28 + 1}));
    // Padded up to the largest record still fits; a payload length beyond what arrived still does not.
    Bytes full = MeetRec(100, 5, 7, 0, 5, {7});
    full.resize(31992, 0xEE);
    EXPECT_EQ(Meeting(full), (Lines{"OnMeetingData 5 7 5 07"}));
    // After the header 60 - 28 = 32 bytes are present, and the word now claims 33.
    SetU32(data, 24, static_cast<uint32_t>(data.size()) - 28 + 1);
    EXPECT_EQ(Meeting(data, false), Lines{});
}

// Each limit is tried at its last allowed size and one above. Texts travel with their zero, so 32
// characters make a payload of 33 and 400 make 401; the role plan is raw bytes, so 800 stays 800.
// Requests and data for video leave with priority 2, the other builders here with 1.
TEST_F(DispatchTest, MeetingBuildersKeepTheirLimitsAndPriorities) {
    struct Case {
        const char* what;
        bool sent;
        uint32_t payload;
        int32_t priority;
        // Some builders return bool and others an int that is 0 on success; the lambdas turn both
        // into true for sent.
        std::function<bool()> build;
    };
    RecordingClient& c = client;
    const Bytes plan(800, 1);
    // 31,964 is the largest data payload: the 31,992 bytes of a full record less the 28-byte
    // header.
    const Bytes data(31964, 2);
    const Case cases[] = {
        {"enter, 32-character password", true, 33, 1,
         [&] { return c.EnterMeeting(7, kOwn, std::string(32, 'p')); }},
        {"enter, 33-character password", false, 0, 0,
         [&] { return c.EnterMeeting(7, kOwn, std::string(33, 'p')); }},
        {"password, 32", true, 33, 1, [&] { return c.ChangeMeetingPassword(7, kOwn, std::string(32, 'p')); }},
        {"password, 33", false, 0, 0, [&] { return c.ChangeMeetingPassword(7, kOwn, std::string(33, 'p')); }},
        {"name, 32", true, 33, 1, [&] { return c.ChangeMeetingName(7, kOwn, std::string(32, 'n')); }},
        {"name, 33", false, 0, 0, [&] { return c.ChangeMeetingName(7, kOwn, std::string(33, 'n')); }},
        {"description, 400", true, 401, 1,
         [&] { return c.ChangeMeetingDescription(7, kOwn, std::string(400, 'd')); }},
        {"description, 401", false, 0, 0,
         [&] { return c.ChangeMeetingDescription(7, kOwn, std::string(401, 'd')); }},
        {"roles, 800", true, 800, 1, [&] { return c.ChangeMeetingRoles(7, kOwn, plan.data(), 800); }},
        {"roles, 801", false, 0, 0, [&] { return c.ChangeMeetingRoles(7, kOwn, Bytes(801).data(), 801); }},
        {"video request", true, 1, 2, [&] { return c.RequestMediaStart(7, kOwn, 9, kMediaVideo) == 0; }},
        {"audio request", true, 1, 1, [&] { return c.RequestMediaStop(7, kOwn, 9, kMediaAudio) == 0; }},
        {"video data", true, 3, 2, [&] { return c.SendMeetingData(2, kOwn, 7, 3, "abc") == 0; }},
        {"largest data", true, 31964, 1,
         [&] { return c.SendMeetingData(1, kOwn, 7, 31964, data.data()) == 0; }},
        {"data too large", false, 0, 0,
         [&] { return c.SendMeetingData(1, kOwn, 7, 31965, Bytes(31965).data()) == 0; }},
        {"empty data", true, 1, 1, [&] { return c.SendMeetingData(1, kOwn, 7, 0, nullptr) == 0; }},
        {"leave", true, 1, 1, [&] { return c.LeaveMeeting(7, kOwn) == 0; }},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.build(), k.sent) << k.what;
        // Taking the records in each round, before the skip for refused cases, proves that a
        // refused builder sent nothing and keeps one case's output out of the next.
        const auto sent = client.TakeSent();
        ASSERT_EQ(sent.size(), k.sent ? 1u : 0u) << k.what;
        if (!k.sent) continue;
        EXPECT_EQ(sent[0].channel, 1u) << k.what;
        EXPECT_EQ(sent[0].priority, k.priority) << k.what;
        ASSERT_EQ(sent[0].bytes.size(), 28u + k.payload) << k.what;
        EXPECT_EQ(U32(sent[0].bytes, 24), k.payload) << k.what;
        EXPECT_EQ(U32(sent[0].bytes, 4), kOwn) << k.what;
        // In this table a payload of 1 means there was nothing to send, and the one byte must then
        // be zero.
        if (k.payload == 1) {
            EXPECT_EQ(sent[0].bytes[28], 0) << k.what;
        }
    }
}

TEST_F(DispatchTest, EveryBuilderFillsItsCodeAndFields) {
    RecordingClient& c = client;
    // Login records: code, the own id, the argument and the password.
    struct LoginCase {
        uint32_t code;
        uint32_t argument;
        std::function<void()> build;
    };
    // clang-format off
    const LoginCase logins[] = {
        {1068, 0, [&] { c.Resume(); }},
        {2003, 5, [&] { c.RequestUserInfo(5); }},
        {2005, 0, [&] { c.Logout(); }},
        {2011, 0, [&] { c.RequestOnlineUsers(); }},
        {2018, 0, [&] { c.StartRemoteControl(); }},
        {2019, 0, [&] { c.StopRemoteControl(); }},
        {2020, 5, [&] { c.AcceptScreenView(5); }},
        {2021, 5, [&] { c.RefuseScreenView(5); }},
        {2022, 5, [&] { c.RequestScreenView(5); }},
        {2042, 5, [&] { c.KickUser(5); }},
    };
    // clang-format on
    for (const LoginCase& k : logins) {
        k.build();
        const auto sent = c.TakeSent();
        ASSERT_EQ(sent.size(), 1u) << k.code;
        // The whole record is compared, so a stray byte in a field the builder should leave alone
        // fails as well. The password at 16 is the one set by the fixture.
        Bytes expected = LoginRec(k.code, kOwn, k.argument);
        PutText(expected, 16, "secret1");
        EXPECT_EQ(sent[0].bytes, expected) << k.code;
        EXPECT_EQ(sent[0].channel, 2u) << k.code;
        EXPECT_EQ(sent[0].priority, 1) << k.code;
    }

    // Meeting records: the whole header and payload (an empty payload is a single zero byte).
    struct MeetingCase {
        // The order follows the table's columns and matches that of MeetRec, apart from the own
        // id, which each comparison supplies.
        uint32_t code, meeting, target, subType;
        Bytes payload;
        std::function<void()> build;
    };
    // Truly empty, unlike the one-byte none of the dispatch test. The comparison therefore relies
    // on MeetRec writing the single zero byte for an empty payload, just as the builders do.
    const Bytes none;
    // clang-format off
    const MeetingCase meetings[] = {
        {1004, 7, 0, 0, none, [&] { c.CloseMeeting(kOwn, 7); }},
        {1007, 7, 9, 3, none, [&] { c.RequestMediaStart(7, kOwn, 9, 3); }},
        {1008, 7, 9, 3, none, [&] { c.RequestMediaStop(7, kOwn, 9, 3); }},
        {1014, 7, 0, 0, none, [&] { c.LeaveMeeting(7, kOwn); }},
        {1019, 0, 0, 0, none, [&] { c.RequestMeetingList(kOwn); }},
        {1021, 7, 0, 0, none, [&] { c.RequestMeetingUsers(kOwn, 7); }},
        {1023, 7, 0, 0, {'p', 0}, [&] { c.ChangeMeetingPassword(7, kOwn, "p"); }},
        {1024, 7, 0, 0, {'n', 0}, [&] { c.ChangeMeetingName(7, kOwn, "n"); }},
        {1025, 7, 0, 0, {'d', 0}, [&] { c.ChangeMeetingDescription(7, kOwn, "d"); }},
        {1032, 7, 0, 0, none, [&] { c.RequestMeetingInfo(7, kOwn); }},
        {1034, 7, 9, 0, {'1', '2', 0}, [&] { c.SetAdministrator(7, kOwn, 9, 12); }},
        {1043, 7, 9, 0, none, [&] { c.KickOut(7, kOwn, 9); }},
        {1046, 7, 0, 8, none, [&] { c.Send1046(7, kOwn, 8); }},
        {1052, 7, 9, 1073, {0xAB, 0xCD}, [&] { c.SendPrivateData(1073, kOwn, 7, 9, 2, "\xAB\xCD"); }},
        {1061, 7, 0, 0, none, [&] { c.Send1061(7, kOwn); }},
        {1062, 7, 0, 0, {4, 0, 0, 0}, [&] { c.ChangeMeetingRoles(7, kOwn, "\x04\0\0\0", 4); }},
        {1072, 7, 9, 0, none, [&] { c.RequestSpeak(7, kOwn, 9); }},
        {1082, 0, 0, 0, none, [&] { c.Send1082(kOwn); }},
        {1083, 7, 0, 0, none, [&] { c.PollWaitingRoom(7, kOwn); }},
    };
    // clang-format on
    for (const MeetingCase& k : meetings) {
        k.build();
        const auto sent = c.TakeSent();
        ASSERT_EQ(sent.size(), 1u) << k.code;
        EXPECT_EQ(sent[0].bytes, MeetRec(k.code, kOwn, k.meeting, k.target, k.subType, k.payload)) << k.code;
        EXPECT_EQ(sent[0].channel, 1u) << k.code;
        // Holds for the two media requests too because they ask for type 3; a request for video
        // would leave with priority 2.
        EXPECT_EQ(sent[0].priority, 1) << k.code;
    }
}

TEST(MeetingClientFrames, FramesAreDispatchedByChannelAndBadOnesDropped) {
    RecordingClient client{0x0100007F, 1, 1, nullptr, true};
    // Puts the channel and the declared length in front of the payload. The length is passed
    // separately so that a case can declare something other than what it carries.
    auto frame = [](uint32_t channel, const Bytes& payload, uint32_t declared) {
        Bytes f(8, 0);
        SetU32(f, 0, channel);
        SetU32(f, 4, declared);
        f.insert(f.end(), payload.begin(), payload.end());
        return f;
    };
    // 28 header bytes and one payload byte, 29 in all: declaring 29 is right, and declaring 30
    // reaches one byte past the frame.
    const Bytes rec = MeetRec(1072, 5, 7, 0, 0, {0});
    struct Case {
        const char* what;
        Bytes frame;
        Lines expected;
    };
    // clang-format off
    const Case cases[] = {
        {"meeting channel", frame(1, rec, 29), {"OnSpeakRequestUI 5"}},
        {"login channel", frame(2, LoginRec(2022, 8), 1460), {"OnScreenViewRequestUI 8"}},
        {"unknown channel", frame(3, rec, 29), {}},
        {"payload length beyond the frame", frame(1, rec, 30), {}},
        {"frame shorter than its words", Bytes{1, 0, 0, 0}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        client.log.Clear();
        // The result is ignored; a dropped frame is recognized by the empty log, which was cleared
        // just before.
        client.OnFrame(c.frame.data(), static_cast<uint32_t>(c.frame.size()), 0);
        EXPECT_EQ(client.log.Events(), c.expected) << c.what;
    }
    // Send refuses a payload larger than a meeting record.
    RecordingClient sender{0x0100007F, 1, 1};
    // The limit is that of a complete meeting record, 28 + 31,964 = 31,992 bytes. One byte more
    // gives -1, while the exact size is taken and gives a positive result.
    EXPECT_EQ(sender.Send(1, Bytes(31993).data(), 31993, 1), -1);
    EXPECT_GT(sender.Send(1, Bytes(31992).data(), 31992, 1), 0);
}

}  // namespace
