// Feeds arbitrary records to the meeting core through the protocol layer's frame entry, with the core
// logged in as user 1001, in meeting 7 and running, and fakes for its media objects and windows; its own
// lists start every run knowing user 1002 only.
// The first byte picks the channel (even: meeting, odd: login) and, by bit 1, whether user 1002 holds
// the main place of the chairman-controlled meeting; the rest is the record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "MeetingCoreFakes.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "sys/Paths.h"

namespace {

struct World {
    CoreFakeWorld fakes;
    FakeUi ui{fakes};
    ClientConfig config{std::filesystem::path()};
    FakeLecture lecture{fakes};
    FakeUserWindow window{fakes, 1002, plat::ui::Hwnd{}};
    std::unique_ptr<CMeetingCore> core;

    World() {
        plat::ui::SetMessageBoxPresenter(
            [](const std::string&, const std::string&, unsigned) { return plat::ui::IDOK; });
        MeetingCoreParts parts = FakeParts(fakes, ui);
        parts.pause = [](uint32_t) {};
        parts.exitProgram = [](int) {};
        parts.now = [] { return 1700000000u; };
        parts.lecture = &lecture;
        parts.makeRefreshTimer = [] { return std::make_unique<IdleRefreshTimer>(); };
        core = std::make_unique<CMeetingCore>(config, std::move(parts));
        core->SetRunning(true);
        window.hasBuffer = true;
        core->MeetingState().AddUserWindow(1002, &window);
    }

    // What earlier runs put in the core's lists is forgotten: kept, it grows until the run looks like a
    // leak. Two empty member lists under different serials: at least one is a new list, which empties
    // the meeting user list.
    void ForgetLists() {
        core->Directory().Clear();
        core->Meetings().Clear();
        for (uint32_t serial : {0xFFFFFFFEu, 0xFFFFFFFFu}) {
            MeetingHeader members;
            members.code = kMeetingUsers;
            members.reserved = serial;
            uint8_t record[MeetingHeader::kSize];
            members.Write(record);
            core->Members().OnPacket(record, sizeof record);
        }
        GiveUserRecord(*core, UserRecordBytesFor(1002, "bob"));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) return 0;
    CMeetingState& state = world.core->MeetingState();
    state.loggedIn = true;
    state.ownUserId = 1001;
    state.meetingId = 7;
    CurrentMeetingId = 7;
    MeetingMode = kMeetingModeChairControl;
    MainUserId = (data[0] & 2) ? 1002 : 0;
    world.core->Floor().Clear();  // the floor list keeps duplicates: without this it grows run after run
    world.core->SetOwnUserId(1001);
    world.fakes.log.Clear();
    {
        // What the fakes keep of earlier runs is not needed: kept, it grows until the run looks like a leak.
        std::lock_guard<std::mutex> g(world.fakes.playerLock);
        world.fakes.played.clear();
        world.fakes.played.shrink_to_fit();
    }
    world.fakes.videoFormats.clear();
    world.ForgetLists();
    const uint32_t length = static_cast<uint32_t>(size - 1);
    std::vector<uint8_t> frame(8 + size_t{length});
    const uint32_t channel = (data[0] & 1) ? 2 : 1;
    std::memcpy(frame.data(), &channel, 4);
    std::memcpy(frame.data() + 4, &length, 4);
    if (length > 0) std::memcpy(frame.data() + 8, data + 1, length);
    world.core->OnFrame(frame.data(), static_cast<uint32_t>(frame.size()), 0);
    // The window may have been closed by what arrived; the mixer walks whatever is left.
    world.core->MixForPlayout();
    if (!world.core->MeetingState().FindUserWindow(1002))
        world.core->MeetingState().AddUserWindow(1002, &world.window);
    return 0;
}
