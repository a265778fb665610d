// The core's list models fed with the records the server sends: the user directory, the meeting list
// and the meeting user list, the requests they answer with, their rows and look-ups; the user entry
// codec and the paging of id lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RecordingClient.h"
#include "base/ByteOrder.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/MeetingListModel.h"
#include "meeting/MeetingUserListModel.h"
#include "meeting/PageCollector.h"
#include "meeting/UserDirectoryModel.h"
#include "msg/MessageThread.h"
#include "protocol/CoreMessages.h"
#include "protocol/MeetingHeader.h"
#include "support/RecordingTarget.h"
#include "support/WaitUntil.h"

namespace {

// The fixture makes this the client's own user id, so a record that carries 7 takes the own-user
// path in the models. The random ids of the row test also include it.
constexpr uint32_t kOwn = 7;

// A login record as the server sends it: code, user, the user record and the presence.
struct UserInfo {
    uint32_t user = 0;
    std::string name;
    bool online = true;
    // -1 stands for no sharing: the member rows show kUnshared for it. Zero cannot be the default,
    // because 0 already gives a row in state kShared.
    int32_t sharing = -1;
    uint32_t meeting = 0;
    // Group 0 for everyone by default, so the own-group filter hides nobody unless a test sets
    // groups on purpose.
    uint32_t group = 0;
    uint32_t codePage = 936;
};

// The packet constructor takes only one argument word, so the second is set afterwards. OnlinePage
// uses that second word for the list's serial.
LoginPacket LoginRecord(uint32_t code, uint32_t user, uint32_t argument = 0, uint32_t argument2 = 0) {
    LoginPacket p(code, user, argument);
    p.SetWord(LoginPacket::kArgument2, argument2);
    return p;
}

// Lays the record out as raw bytes and then parses it, so the models get exactly what the packet
// reader makes of the wire layout. The parse check does not stop the test; a failed read still
// returns p.
LoginPacket UserInfoRecord(const UserInfo& u) {
    std::vector<uint8_t> bytes(LoginPacket::kSize, 0);
    PutLE32(&bytes[LoginPacket::kCode], kLoginUserInfo);
    PutLE32(&bytes[LoginPacket::kUser], u.user);
    uint8_t* area = &bytes[LoginPacket::kRecordArea];
    PutLE32(area + UserRecord::kId, u.user);
    // At most 29 bytes of the name are copied, and no terminator is written: the zero-filled
    // buffer supplies the one behind a shorter name.
    std::memcpy(area + UserRecord::kName, u.name.data(), std::min<size_t>(u.name.size(), 29));
    std::memcpy(area + UserRecord::kDepartment, "Dept", 4);
    PutLE32(area + UserRecord::kGroup, u.group);
    PutLE32(area + UserRecord::kCodePage, u.codePage);
    uint8_t* presence = &bytes[LoginPacket::kText];
    PutLE32(presence + UserPresence::kOnline, u.online ? 1 : 0);
    // The sign survives the unsigned word: -1 goes out as 0xFFFFFFFF.
    PutLE32(presence + UserPresence::kSharing, static_cast<uint32_t>(u.sharing));
    PutLE32(presence + UserPresence::kMeeting, u.meeting);
    LoginPacket p;
    EXPECT_TRUE(LoginPacket::Read(bytes.data(), bytes.size(), &p));
    return p;
}

// Builds one page of the online list: page number, page count, number of ids, then the ids from
// offset 12 on. For {40, 41}, 40 lands at offset 12 and 41 at 16, counted from kOnlinePage. The
// pages of one list must share a serial, because a different one starts a new list.
LoginPacket OnlinePage(uint32_t serial, uint32_t page, uint32_t pageCount, const std::vector<uint32_t>& ids) {
    LoginPacket p = LoginRecord(kLoginOnlineUsers, kOwn, 0, serial);
    p.SetWord(LoginPacket::kOnlinePage, page);
    p.SetWord(LoginPacket::kOnlinePage + 4, pageCount);
    p.SetWord(LoginPacket::kOnlinePage + 8, static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) p.SetWord(LoginPacket::kOnlinePage + 12 + 4 * i, ids[i]);
    return p;
}

// Header and payload in one buffer. The length field counts the payload alone, not the header, and
// the list serial travels in the reserved word.
std::vector<uint8_t> MeetingRecord(uint32_t code, uint32_t user, uint32_t meeting, uint32_t target = 0,
                                   const std::vector<uint8_t>& payload = {}, uint32_t serial = 0) {
    MeetingHeader h;
    h.code = code;
    h.user = user;
    h.meeting = meeting;
    h.target = target;
    h.reserved = serial;
    h.length = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> out(MeetingHeader::kSize + payload.size());
    h.Write(out.data());
    std::copy(payload.begin(), payload.end(), out.begin() + MeetingHeader::kSize);
    return out;
}

// The page has its full fixed size however few ids it carries; the count word tells the reader
// where the ids end and the unused slots stay zero. Nothing limits the ids here, so 12 + 4 *
// ids.size() must stay within IdListPage::kSize.
std::vector<uint8_t> IdPage(uint32_t page, uint32_t pageCount, const std::vector<uint32_t>& ids) {
    std::vector<uint8_t> out(IdListPage::kSize, 0);
    PutLE32(&out[0], page);
    PutLE32(&out[4], pageCount);
    PutLE32(&out[8], static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) PutLE32(&out[12 + 4 * i], ids[i]);
    return out;
}

// The name is copied without its terminator and without a length check, so it has to be shorter
// than its field; the zeroed buffer ends it. The code page belongs to the plan embedded in the
// info, hence the sum of two offsets.
std::vector<uint8_t> Info(uint32_t meeting, const char* name, uint32_t chairman, uint32_t codePage = 936,
                          uint32_t count = 0) {
    std::vector<uint8_t> out(MeetingInfo::kSize, 0);
    PutLE32(&out[MeetingInfo::kId], meeting);
    PutLE32(&out[MeetingInfo::kChairman], chairman);
    PutLE32(&out[MeetingInfo::kCount], count);
    std::memcpy(&out[MeetingInfo::kName], name, std::strlen(name));
    PutLE32(&out[MeetingInfo::kPlan + MeetingPlan::kCodePage], codePage);
    return out;
}

// What the models asked the server for, one "code:argument" per record (the argument is the user of a
// login request, the meeting of a meeting request).
std::vector<std::string> Requests(RecordingClient& client) {
    std::vector<std::string> out;
    // Taking the sent records also removes them, so a call reports just what was sent since the
    // previous one. The tests rely on this to check one step at a time, and an empty result means
    // the step asked for nothing.
    for (const auto& s : client.TakeSent()) {
        // Two record layouts share the recording. Whatever did not go out on the login channel is
        // read as a meeting header.
        if (s.channel == ClientLoginDealer::kChannel) {
            LoginPacket p;
            LoginPacket::Read(s.bytes.data(), s.bytes.size(), &p);
            out.push_back(std::to_string(p.Code()) + ":" + std::to_string(p.Argument()));
        } else {
            MeetingHeader h;
            MeetingHeader::Read(s.bytes.data(), s.bytes.size(), &h);
            out.push_back(std::to_string(h.code) + ":" + std::to_string(h.meeting));
        }
    }
    return out;
}

// The client is a fixture member and the models are locals of the test bodies, so it outlives the
// models that send through it.
class ListModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.SetOwnUserId(kOwn);
        // These three are globals that outlast a test. The floor test leaves MeetingMode at chair
        // control, and without the reset a later test in the same process would start in that
        // mode.
        MeetingMode = 0;
        CurrentMeetingId = 0;
        MainUserId = 0;
    }
    // Meeting listeners take raw bytes with a length, while login records are handed over as
    // parsed packets. MeetingUserListModel receives both kinds, so its tests mix Feed with direct
    // OnPacket calls.
    void Feed(MeetingListener& l, const std::vector<uint8_t>& rec) {
        l.OnPacket(rec.data(), static_cast<uint32_t>(rec.size()));
    }
    RecordingClient client{0, 0, 0, nullptr, true};
};

}  // namespace

TEST(UserEntryCodec, RoundTripKeepsEveryByteTheClientDoesNotRead) {
    std::vector<uint8_t> bytes(UserEntry::kSize);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(18);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // Overwrites the first four random bytes before the read, which makes the one field checked by
    // value predictable; the rest stays random to show that unread bytes are carried along.
    PutLE32(bytes.data(), 4321);
    const UserEntry entry = UserEntry::Read(bytes.data(), bytes.size());
    EXPECT_EQ(entry.user, 4321u);
    std::vector<uint8_t> out(UserEntry::kSize);
    entry.Write(out.data());
    EXPECT_EQ(out, bytes);

    // A short entry reads as zero-filled.
    const UserEntry shortEntry = UserEntry::Read(bytes.data(), 10);
    // The expected entry is the first 10 bytes followed by zeros up to the full size.
    std::vector<uint8_t> expect(UserEntry::kSize, 0);
    std::copy_n(bytes.begin(), 10, expect.begin());
    // Puts the full random entry into out first. If the short entry's Write left out its zero
    // tail, those old bytes would remain and the comparison would fail.
    entry.Write(out.data());
    shortEntry.Write(out.data());
    EXPECT_EQ(out, expect);
}

TEST(MeetingInfoCodec, StoredCodePageIsOneAReaderAccepts) {
    for (uint32_t stored : {1252u, 0u, 932u, 950u}) {
        const std::vector<uint8_t> bytes = Info(3, "Room", 1, stored);
        MeetingInfo info = MeetingInfo::Read(bytes.data(), bytes.size());
        info.CorrectCodePage();
        const uint32_t expect = stored == 932 || stored == 950 ? stored : 936;
        // Looks at the stored bytes themselves, since the correction has to change the record and
        // not just what an accessor reports. 1252 and 0 become 936, while 932 and 950 stay.
        EXPECT_EQ(GetLE32(info.data() + MeetingInfo::kPlan + MeetingPlan::kCodePage), expect) << stored;
    }
}

TEST(PageCollectorTest, PagesInAnyOrderDuplicatesAndOutOfRangeIgnoredCountCapped) {
    PageCollector pages;
    EXPECT_TRUE(pages.IsNewList(5));
    pages.Start(5, 3);
    auto page = [](uint32_t n, uint32_t count, std::vector<uint32_t> ids) {
        const std::vector<uint8_t> b = IdPage(n, count, ids);
        return IdListPage::Read(b.data(), b.size());
    };
    // Add returns true only when the last missing page comes in. Page 3 of 3 arriving first
    // completes nothing, because completion depends on the distinct pages received and not on the
    // highest number.
    EXPECT_FALSE(pages.Add(page(3, 3, {30})));
    EXPECT_FALSE(pages.Add(page(3, 3, {30})));  // again: not added twice
    // Page numbers start at 1, so both 0 and 4 lie outside a list of three. They neither add their
    // id 99 nor count towards completion.
    EXPECT_FALSE(pages.Add(page(0, 3, {99})));
    EXPECT_FALSE(pages.Add(page(4, 3, {99})));
    EXPECT_FALSE(pages.Add(page(1, 3, {10, 11})));
    EXPECT_TRUE(pages.Add(page(2, 3, {20})));
    // Ids are kept in the order their pages arrived, 3, 1, 2, and are not sorted by page number.
    EXPECT_EQ(pages.Ids(), (std::vector<uint32_t>{30, 10, 11, 20}));
    // A completed list still owns its serial: another page with 5 belongs to it, and a different
    // serial is what begins a new one.
    EXPECT_FALSE(pages.IsNewList(5));
    EXPECT_TRUE(pages.IsNewList(6));

    // A page count in the millions sizes nothing from it: pages past the cap are ignored.
    pages.Start(7, 4'000'000'000u);
    // This page number is within the announced four billion, so the cap alone can be the reason it
    // is ignored.
    EXPECT_FALSE(pages.Add(page(PageCollector::kMaxPages + 1, 4'000'000'000u, {1})));
    EXPECT_TRUE(pages.Ids().empty());
}

TEST_F(ListModelsTest, DirectoryAsksForTheOnlineIdsOnOwnLoginAndForEveryUsersRecord) {
    UserDirectoryModel directory(client);
    // Another user's login asks for that user's record (2003) and leaves the online list alone.
    directory.OnPacket(LoginRecord(kLoginAccepted, 12));
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2003:12"}));
    directory.OnPacket(LoginRecord(kLoginAccepted, kOwn));
    // The own login asks for the online ids (2011) first and then for the own record. The
    // comparison is ordered, so swapping the two requests fails here.
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2011:0", "2003:7"}));
    directory.OnPacket(LoginRecord(kLoginLoggedOut, 12));
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2003:12"}));
}

TEST_F(ListModelsTest, DirectoryLookUpsOfUnknownUsersAndOwnRecord) {
    UserDirectoryModel directory(client);
    // An unknown user is shown by the decimal id, so a caller has some text to display before the
    // record arrives.
    EXPECT_EQ(directory.GetUserNameText(1234), "1234");
    EXPECT_EQ(directory.GetUserCodePage(1234), 936u);
    EXPECT_EQ(directory.GetUserEmail(1234), "");
    EXPECT_EQ(directory.GetOwnFlags(), 3);
    // The own id is known, its record has not come.
    EXPECT_FALSE(directory.GetOwnRecord(nullptr, nullptr));
    directory.OnPacket(UserInfoRecord({.user = kOwn, .name = "ada", .codePage = 1252}));
    UserRecord own;
    ASSERT_TRUE(directory.GetOwnRecord(&own, nullptr));
    EXPECT_EQ(own.Name(), "ada");
    // The record was stored with 1252, yet the look-up answers 936, the same value an unknown user
    // gets.
    EXPECT_EQ(directory.GetUserCodePage(kOwn), 936u);
    // Before login with no own id: a zero record.
    RecordingClient fresh{0, 0, 0, nullptr, true};
    UserDirectoryModel before(fresh);
    UserRecord zero;
    // With no own id set the call succeeds and hands out a zero record. That differs from the case
    // above, where the id is known but its record is not and the call fails.
    ASSERT_TRUE(before.GetOwnRecord(&zero, nullptr));
    EXPECT_EQ(zero.UserId(), 0u);
}

TEST_F(ListModelsTest, DirectoryRowsAreSortedOnLineFirstThenById) {
    UserDirectoryModel directory(client);
    std::mt19937 random(4109);
    std::vector<uint32_t> ids;
    for (int round = 0; round < 200; ++round) {
        // 200 rounds over 60 ids must repeat users, so records replace earlier ones, and a changed
        // online flag has to move the row to the other part of the list.
        const uint32_t user = 1 + static_cast<uint32_t>(random() % 60);
        directory.OnPacket(UserInfoRecord({.user = user,
                                           .name = "u" + std::to_string(user),
                                           .online = (random() & 1) != 0,
                                           .meeting = static_cast<uint32_t>(random() % 3)}));
        const auto rows = directory.Rows();
        // On-line users come before off-line ones, and ids ascend within each part. Checking after
        // each record catches a misplaced row in the round that caused it.
        ASSERT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.online != b.online ? a.online : a.user < b.user;
        }));
        // One row per user.
        std::vector<uint32_t> seen;
        // The ids are sorted separately because a stale row could sit in the other part of the
        // list: an on-line and an off-line row of one user need not be neighbours, and the search
        // below only finds neighbours.
        for (const auto& r : rows) seen.push_back(r.user);
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    }
    // Id 0 changes nothing.
    const auto before = directory.Rows();
    directory.OnPacket(UserInfoRecord({.user = 0, .name = "nobody"}));
    EXPECT_EQ(directory.Rows(), before);
}

TEST_F(ListModelsTest, DirectoryListsOnlyTheOwnGroupOnceTheOwnRecordIsKnown) {
    UserDirectoryModel directory(client);
    // Arrives before the own record, when there is no own group to compare with. The user is taken
    // in and keeps the row afterwards, although group 9 is not the own group 4.
    directory.OnPacket(UserInfoRecord({.user = 20, .name = "early", .group = 9}));
    directory.OnPacket(UserInfoRecord({.user = kOwn, .name = "ada", .group = 4}));
    directory.OnPacket(UserInfoRecord({.user = 21, .name = "other", .group = 9}));
    directory.OnPacket(UserInfoRecord({.user = 22, .name = "mate", .group = 4}));
    std::vector<uint32_t> users;
    for (const auto& r : directory.Rows()) users.push_back(r.user);
    // With everyone on line the order is by id: 7, 20, 22.
    EXPECT_EQ(users, (std::vector<uint32_t>{kOwn, 20, 22}));
    UserRecord r;
    // A user of another group is not merely left out of the rows; the record is not kept either.
    EXPECT_FALSE(directory.GetUserRecord(21, r));
}

// A refresh timer ticked by hand: every period it was started with, in order.
class ManualRefreshTimer final : public RefreshTimer {
public:
    // The list of starts belongs to the test and is held by reference, so it must be declared
    // before the model that ends up owning the timer.
    explicit ManualRefreshTimer(std::vector<uint32_t>& starts) : starts_(starts) {}
    void SetTick(std::function<void()> tick) override { tick_ = std::move(tick); }
    // Notes the period even when the timer is already running, so a needless restart shows up as
    // an extra entry.
    bool Start(uint32_t periodMs) override {
        starts_.push_back(periodMs);
        running_ = true;
        return true;
    }
    void Stop() override { running_ = false; }
    bool IsRunning() const override { return running_; }
    // One period elapses; false when the timer is stopped.
    bool Elapse() {
        if (!running_) return false;
        // The tick runs on the caller's thread, so its requests are recorded by the time Elapse
        // returns. It may call Start or Stop itself; the result tells whether the timer ran
        // beforehand. SetTick must come first, since calling an empty std::function throws.
        tick_();
        return true;
    }

private:
    std::vector<uint32_t>& starts_;
    std::function<void()> tick_;
    bool running_ = false;
};

TEST_F(ListModelsTest, DirectoryRefreshStartsWhenEveryPageIsInAndANewSerialThrowsAwayTheOld) {
    std::vector<uint32_t> starts;
    auto owned = std::make_unique<ManualRefreshTimer>(starts);
    // Taken before the ownership moves into the model. Moving the unique_ptr leaves the timer at
    // its address, so the reference holds as long as the model keeps the timer.
    ManualRefreshTimer& timer = *owned;
    UserDirectoryModel directory(client, std::move(owned));
    directory.OnPacket(UserInfoRecord({.user = 30, .name = "old"}));
    // Page 2 of 2 comes first: serial 5 is new, so the row of user 30 goes at once, but the
    // refresh waits for page 1.
    directory.OnPacket(OnlinePage(5, 2, 2, {40, 41}));
    EXPECT_EQ(directory.RefreshPeriod(), 0u);
    EXPECT_TRUE(directory.Rows().empty());  // a new list empties the entries and rows
    directory.OnPacket(OnlinePage(5, 1, 2, {42}));
    EXPECT_EQ(directory.RefreshPeriod(), UserDirectoryModel::kFirstPassMs);
    EXPECT_EQ(starts, (std::vector<uint32_t>{UserDirectoryModel::kFirstPassMs}));
    client.TakeSent();
    // One tick asks for one user. The order is that of page arrival: 40 and 41 from page 2, then
    // 42 from page 1.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(timer.Elapse());
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2003:40", "2003:41", "2003:42"}));
    // After the first pass the timer is started again at 10 s, once, and asks from the start.
    ASSERT_TRUE(timer.Elapse());
    EXPECT_EQ(directory.RefreshPeriod(), UserDirectoryModel::kCycleMs);
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2003:40"}));
    // Four more ticks run past the end of the list: 41, 42, then 40 and 41 again. This second wrap
    // must not start the timer anew, so starts still holds two periods.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(timer.Elapse());
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2003:41", "2003:42", "2003:40", "2003:41"}));
    EXPECT_EQ(starts,
              (std::vector<uint32_t>{UserDirectoryModel::kFirstPassMs, UserDirectoryModel::kCycleMs}));
    // The own login stops the refresh (synchronously) before it asks for the list again.
    directory.OnPacket(LoginRecord(kLoginAccepted, kOwn));
    EXPECT_EQ(directory.RefreshPeriod(), 0u);
    // Proves that the timer itself was stopped; a period of 0 alone could hide a timer that still
    // ticks.
    EXPECT_FALSE(timer.Elapse());
    // A logout stops it as well.
    directory.OnPacket(OnlinePage(6, 1, 1, {40}));
    // The new one-page list has set the timer going again. Without this check the refusal after
    // Clear could be left over from the earlier stop.
    ASSERT_TRUE(timer.Elapse());
    directory.Clear();
    EXPECT_FALSE(timer.Elapse());
}

TEST_F(ListModelsTest, MeetingListPagesRequestsRowsAndReplacement) {
    MeetingListModel list(client);
    // Before any page the owner is unknown: a new meeting is not asked for.
    Feed(list, MeetingRecord(kMeetingCreated, 3, 9));
    EXPECT_TRUE(Requests(client).empty());
    // The user of the list record, 5, becomes the owner, which is what later lets a created
    // meeting be asked for. The infos are requested in page order, 9 before 4.
    Feed(list, MeetingRecord(kMeetingList, 5, 0, 0, IdPage(1, 1, {9, 4})));
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"1032:9", "1032:4"}));
    Feed(list, MeetingRecord(kMeetingInfoRecord, 5, 9, 0, Info(9, "Nine", kOwn, 1252, 2)));
    Feed(list, MeetingRecord(kMeetingInfoRecord, 5, 4, 0, Info(4, "Four", 3)));
    auto rows = list.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows are ordered by meeting id, although the info for 9 came first.
    EXPECT_EQ(rows[0], (MeetingListModel::Row{4, "Four", 0, 936, false}));
    // The last field is true because the own user, 7, chairs this meeting; the list's owner, 5,
    // does not matter for it. The stored code page 1252 shows as 936.
    EXPECT_EQ(rows[1], (MeetingListModel::Row{9, "Nine", 2, 936, true}));
    // A second record replaces the first in place.
    Feed(list, MeetingRecord(kMeetingInfoRecord, 5, 9, 0, Info(9, "Renamed", 3)));
    rows = list.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "Renamed");
    EXPECT_EQ(list.GetChairman(9), 3u);
    // Now the owner is known.
    Feed(list, MeetingRecord(kMeetingCreated, 3, 11));
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"1032:11"}));
    // A deleted meeting loses its row, keeps its record; an unknown one changes nothing.
    Feed(list, MeetingRecord(kMeetingDeleted, 3, 4));
    Feed(list, MeetingRecord(kMeetingDeleted, 3, 77));
    EXPECT_EQ(list.Rows().size(), 1u);
    // The name can still be looked up after the deletion, so a missing row does not mean a missing
    // record.
    EXPECT_EQ(list.GetMeetingName(4), "Four");
    // A page that lists nothing empties the rows.
    Feed(list, MeetingRecord(kMeetingList, 5, 0, 0, IdPage(1, 1, {})));
    EXPECT_TRUE(list.Rows().empty());
    // Meeting 99 was never seen; the look-ups answer with defaults, 936 and recording allowed, and
    // do not fail.
    EXPECT_EQ(list.GetMeetingCodePage(99), 936u);
    EXPECT_TRUE(list.IsRecordAllowed(99));
}

TEST_F(ListModelsTest, MeetingUsersFromEntriesMemberPagesAndRecords) {
    FloorHolders floor;
    MeetingUserListModel members(client, floor);
    // The own entry asks for the member list of meeting 3 (1021).
    Feed(members, MeetingRecord(kMeetingEntered, kOwn, 3, kOwn));
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"1021:3"}));
    // The member list in two pages, the second first.
    Feed(members, MeetingRecord(kMeetingUsers, kOwn, 3, 0, IdPage(2, 2, {kOwn}), 44));
    // No member's record is requested until both pages of serial 44 are in.
    EXPECT_TRUE(Requests(client).empty());
    Feed(members, MeetingRecord(kMeetingUsers, kOwn, 3, 0, IdPage(1, 2, {12}), 44));
    EXPECT_EQ(Requests(client), (std::vector<std::string>{"2003:7", "2003:12"}));
    // A record of someone who is no member changes nothing.
    members.OnPacket(UserInfoRecord({.user = 55, .name = "stranger"}));
    EXPECT_TRUE(members.Rows().empty());
    members.OnPacket(UserInfoRecord({.user = 12, .name = "ben", .sharing = 0}));
    members.OnPacket(UserInfoRecord({.user = kOwn, .name = "ada"}));
    // Entering twice: asked twice, one row.
    Feed(members, MeetingRecord(kMeetingEntered, 12, 3, kOwn));
    members.OnPacket(UserInfoRecord({.user = 12, .name = "ben", .sharing = 0}));
    auto rows = members.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows stand in the order the records arrived, 12 before 7, and are not sorted by id. Sharing
    // 0 counts as shared, -1 as unshared.
    EXPECT_EQ(rows[0], (MeetingUserListModel::Row{12, "ben", 936, MeetingUserListModel::State::kShared}));
    EXPECT_EQ(rows[1], (MeetingUserListModel::Row{kOwn, "ada", 936, MeetingUserListModel::State::kUnshared}));
    // The own leave empties the rows; the records stay until the next member list. A record of a former
    // member arriving after the leave (a late answer, a periodic one) brings no row back.
    Feed(members, MeetingRecord(kMeetingLeft, kOwn, 3, kOwn));
    EXPECT_TRUE(members.Rows().empty());
    members.OnPacket(UserInfoRecord({.user = 12, .name = "ben", .sharing = 0}));
    members.OnPacket(UserInfoRecord({.user = kOwn, .name = "ada"}));
    EXPECT_TRUE(members.Rows().empty());
    UserRecord r;
    UserPresence p;
    EXPECT_TRUE(members.GetUserRecord(12, r, p));
    // The new serial 45 starts a fresh member list without user 12, and only now is that user's
    // record dropped.
    Feed(members, MeetingRecord(kMeetingUsers, kOwn, 3, 0, IdPage(1, 1, {kOwn}), 45));
    EXPECT_FALSE(members.GetUserRecord(12, r, p));
}

// Every record of another member tells the main window (its waiting-room box) and the user page (its
// video); the own record tells neither.
TEST_F(ListModelsTest, AMembersRecordIsPostedToTheMainWindowAndTheUserPage) {
    // Declared ahead of the targets, so it is destroyed after them.
    plat::ui::HeadlessUiPump pump;
    plat::ui::RecordingTarget main, page;
    FloorHolders floor;
    MeetingUserListModel members(client, floor);
    members.SetMainWindow(main.Handle());
    members.SetUserPage(page.Handle());
    Feed(members, MeetingRecord(kMeetingUsers, kOwn, 3, 0, IdPage(1, 1, {kOwn, 12}), 44));
    members.OnPacket(UserInfoRecord({.user = kOwn, .name = "ada"}));
    members.OnPacket(UserInfoRecord({.user = 12, .name = "ben"}));
    members.OnPacket(UserInfoRecord({.user = 12, .name = "ben"}));  // the periodic ones as well
    members.OnPacket(UserInfoRecord({.user = 55, .name = "stranger"}));
    // Posted messages arrive later, hence the wait. The main window's messages are read straight
    // afterwards without a wait of their own, so the check depends on them having been delivered
    // by then.
    ASSERT_TRUE(WaitUntil([&] { return page.RecordsOf(WM_OPENUSERVIDEO).size() == 2; }));
    const auto named = main.RecordsOf(WM_MEMBERRECORD);
    // Exactly two: both records of 12 are posted, while the own record and that of the stranger,
    // 55, add nothing.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].wParam, 12u);
    EXPECT_EQ(named[1].wParam, 12u);
    EXPECT_EQ(page.RecordsOf(WM_OPENUSERVIDEO)[0].wParam, 12u);
}

TEST_F(ListModelsTest, FloorStateInAChairControlledMeeting) {
    FloorHolders floor;
    MeetingUserListModel members(client, floor);
    Feed(members, MeetingRecord(kMeetingUsers, kOwn, 3, 0, IdPage(1, 1, {12, 13}), 1));
    members.OnPacket(UserInfoRecord({.user = 12, .name = "quiet"}));
    members.OnPacket(UserInfoRecord({.user = 13, .name = "sharer", .sharing = 5}));
    MeetingMode = kMeetingModeChairControl;
    using State = MeetingUserListModel::State;
    // Fetches the rows anew on each call, so a state is never read from an old copy. Row 0 is user
    // 12 and row 1 is user 13, the order of their records.
    auto state = [&](size_t row) { return members.Rows()[row].state; };
    members.UpdateUserState(12, 1);
    members.UpdateUserState(13, 1);
    // Getting the floor makes a member without a share kSpeaking, while one with a share becomes
    // kSharedConnected.
    EXPECT_EQ(state(0), State::kSpeaking);
    EXPECT_EQ(state(1), State::kSharedConnected);
    members.UpdateUserState(12, 0);
    members.UpdateUserState(13, 0);
    EXPECT_EQ(state(0), State::kUnshared);
    // Losing the floor returns 12 to kUnshared but leaves the sharing member 13 connected.
    EXPECT_EQ(state(1), State::kSharedConnected);
    // Replay appends even when the user has a row, and removes the first row of a leaver.
    UserRecord record = UserRecord::Read(nullptr, 0);
    std::vector<uint8_t> area(UserRecord::kAreaSize, 0);
    PutLE32(area.data(), 12);
    // Only the id is set; the rest of the record is zero.
    record = UserRecord::Read(area.data(), area.size());
    members.ApplyUserEvent(kEventUserEntered, record);
    EXPECT_EQ(members.Rows().size(), 3u);
    members.ApplyUserEvent(kEventUserLeft, record);
    ASSERT_EQ(members.Rows().size(), 2u);
    // After the entry the rows are 12, 13, 12. User 13 at the front shows that the first row of 12
    // was removed and the appended one stayed.
    EXPECT_EQ(members.Rows()[0].user, 13u);
}
