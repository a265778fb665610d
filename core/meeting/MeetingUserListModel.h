#pragma once
// The meeting user list: the members of the current meeting with their records and sharing states. It
// learns the members from the meeting channel (entries, leaves, the member list in pages) and their
// records from the login channel, both on the parser thread; look-ups copy out under the lock. The
// meeting user list control is its view; each record of another member also asks the meeting user page
// (WM_OPENUSERVIDEO, posted) to open that member's video.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "meeting/FloorHolders.h"
#include "meeting/ListView.h"
#include "meeting/PageCollector.h"
#include "protocol/ClientLoginDealer.h"
#include "protocol/ClientMeetingDealer.h"
#include "protocol/RecordFormat.h"

class CMeetingClient;

class MeetingUserListModel final : public MeetingListener, public LoginListener {
public:
    // The state column: sharing state, overlaid by the floor in a chairman-controlled meeting.
    enum class State : uint8_t { kUnshared, kShared, kSharedConnected, kSpeaking };
    struct Row {
        uint32_t user = 0;
        std::string name;  // in the record's code page
        uint32_t codePage = 936;
        State state = State::kUnshared;
        bool operator==(const Row&) const = default;
    };

    // Requests go out through client (1021, 2003); floor holds the users who hold the floor.
    MeetingUserListModel(CMeetingClient& client, const FloorHolders& floor);

    void SetView(plat::ui::Hwnd view) { view_.Set(view); }
    ListView& View() { return view_; }
    // Where WM_OPENUSERVIDEO goes (the meeting user page).
    void SetUserPage(plat::ui::Hwnd page) { userPage_ = page.value; }
    // Where WM_MEMBERRECORD goes (the main window, for its waiting-room box).
    void SetMainWindow(plat::ui::Hwnd window) { mainWindow_ = window.value; }

    // MeetingListener: codes 1015, 1016 and 1022.
    void OnPacket(const uint8_t* record, uint32_t length) override;
    // LoginListener: 2004 for a member, 2006 for the own id.
    void OnPacket(const LoginPacket& packet) override;

    // A floor given (on 1) or taken (0): the user's state cell shows speaking, or the sharing state again.
    // Only in a chairman-controlled meeting, and only for a member who shares nothing.
    void UpdateUserState(uint32_t user, int on);
    // Every member shown, in row order, with the record of its entry (zero when it has none).
    void GetUsers(std::vector<RecordedUser>& out) const;

    // Both outputs untouched when the user has no entry.
    bool GetUserRecord(uint32_t user, UserRecord& record, UserPresence& presence) const;
    bool HasUser(uint32_t user) const;
    // -1 when the user has no entry.
    int32_t GetSharingState(uint32_t user) const;
    // A replayed entry (11014: a row appended) or leave (11015: the first row of the user removed).
    void ApplyUserEvent(uint32_t code, const UserRecord& record);
    std::vector<Row> Rows() const;
    // The meeting left or the own logout: no rows; entries and members stay until the next member list.
    void ClearRows();

private:
    const UserEntry* Find(uint32_t user) const;
    State StateOf(uint32_t user, int32_t sharing) const;
    void OnUserInfo(const LoginPacket& packet);

    CMeetingClient& client_;
    const FloorHolders& floor_;
    ListView view_{ListView::kMeetingUsers};
    std::atomic<uint64_t> userPage_{0};
    std::atomic<uint64_t> mainWindow_{0};
    mutable std::mutex lock_;
    std::vector<UserEntry> entries_;
    std::vector<uint32_t> members_;
    PageCollector pages_;
    std::vector<Row> rows_;
};
