#pragma once
// The user menus' commands over the meeting core and the list selector's pages: what a command reads (the
// meeting user row from the list's first column, the user picked in the all-users page, the meeting of the
// meeting list page, the own rights) and the operations that go to the server. What opens a window of the
// program (the note window, the boxes, the dialogs of other parts) is left to a subclass.
#include <cstdint>

#include "UserMenuCommands.h"

class CMeetingCore;
class CListSelector;

class UserMenuOverCore : public UserMenuActions {
public:
    // What the main window knows besides the pages: its login and meeting flags, the meeting's mode.
    struct Session {
        bool loggedIn = false;
        bool inMeeting = false;
        int meetingMode = 0;
    };

    // pickedUser: the all-users page's picked user, kept by the caller between commands.
    UserMenuOverCore(CMeetingCore& core, CListSelector& pages, uint32_t& pickedUser);

    // Runs command id raised with userId (the user the raising page names, 0 to read the pages): the
    // all-users page's user becomes the picked user, the meeting user page's user the row.
    void Run(int id, uint32_t userId, const Session& session);
    UserMenuState ReadState(uint32_t userId, const Session& session);

    void RequestScreenView(uint32_t user) override;
    void SendPrivate(uint32_t subCode, uint32_t own, uint32_t meeting, uint32_t user) override;
    void MemberFloorAction() override;
    void MemberRowClick() override;
    void MemberView() override;
    void SetMainVideo(uint32_t meeting, uint32_t own, uint32_t user) override;
    void SetAdministrator(uint32_t meeting, uint32_t own, uint32_t user) override;
    void KickOut(uint32_t meeting, uint32_t own, uint32_t user) override;
    void KickUser(uint32_t user) override;
    void Invite(uint32_t user) override;
    void CloseMeeting(uint32_t user, uint32_t meeting) override;
    void ClearPicked(bool resetRow) override;

protected:
    CMeetingCore& core_;
    CListSelector& pages_;
    uint32_t& picked_;
};
