// Feeds arbitrary records to the record readers and the core's list models. The first byte picks what:
// 0 a meeting record for the meeting list and the meeting user list, 1 a login record for the user
// directory and the meeting user list, anything else the fixed-size record readers (meeting information,
// plan, id page, user record, presence, user entry) with their writers, which must give back the bytes
// they were read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "RecordingClient.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/MeetingListModel.h"
#include "meeting/MeetingUserListModel.h"
#include "meeting/UserDirectoryModel.h"

namespace {

struct World {
    RecordingClient client{0, 0, 0, nullptr, true};
    FloorHolders floor;
    UserDirectoryModel directory{client};
    MeetingListModel meetings{client};
    MeetingUserListModel members{client, floor};
    unsigned runs = 0;
    World() { client.SetOwnUserId(1001); }
};

// A record read from data holds data's first bytes unchanged and zeros after them.
void CheckKept(const uint8_t* kept, size_t recordSize, const uint8_t* data, size_t size) {
    const size_t n = std::min(size, recordSize);
    if (std::memcmp(kept, data, n) != 0) __builtin_trap();
    for (size_t i = n; i < recordSize; ++i)
        if (kept[i] != 0) __builtin_trap();
}

void ReadRecords(const uint8_t* data, size_t size) {
    MeetingInfo info = MeetingInfo::Read(data, size);
    CheckKept(info.data(), MeetingInfo::kSize, data, size);
    volatile size_t sink = info.Name().size() + info.Password().size() + info.Description().size() +
                           info.Plan().Speakers().size() + info.Plan().Participators().size();
    info.CorrectCodePage();
    const MeetingPlan plan = MeetingPlan::Read(data, size);
    CheckKept(plan.data(), MeetingPlan::kSize, data, size);
    sink = sink + plan.CodePage() + plan.Mode() + plan.Unlimited();
    const IdListPage page = IdListPage::Read(data, size);
    sink = sink + page.count;
    const UserRecord record = UserRecord::Read(data, size);
    sink = sink + record.Name().size() + record.Remark().size() + record.Position().size();
    const UserPresence presence = UserPresence::Read(data, size);
    CheckKept(presence.data(), UserPresence::kSize, data, size);
    sink = sink + presence.Online() + static_cast<uint32_t>(presence.Sharing()) + presence.Meeting();
    std::vector<uint8_t> out(UserEntry::kSize);
    UserEntry::Read(data, size).Write(out.data());
    CheckKept(out.data(), UserEntry::kSize, data, size);
    record.WriteForSend(out.data());
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) return 0;
    const uint8_t* record = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    CurrentMeetingId = 7;
    MeetingMode = kMeetingModeChairControl;
    if (data[0] == 0) {
        world.meetings.OnPacket(record, length);
        static_cast<MeetingListener&>(world.members).OnPacket(record, length);
    } else if (data[0] == 1) {
        LoginPacket packet;
        if (LoginPacket::Read(record, length, &packet)) {
            world.directory.OnPacket(packet);
            static_cast<LoginListener&>(world.members).OnPacket(packet);
        }
    } else {
        ReadRecords(record, length);
    }
    world.directory.Rows();
    world.meetings.Rows();
    world.members.Rows();
    world.client.TakeSent();
    // The directory's refresh would run on between inputs; the lists would grow run after run.
    world.directory.Clear();
    if (++world.runs % 256 == 0) {
        world.meetings.Clear();
        world.members.ClearRows();
    }
    return 0;
}
