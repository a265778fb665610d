#pragma once
// CListSelector: the main window's list tab with its three pages: the meeting list, the current
// meeting's users and the user directory, each tab with its 20 x 20 image.
#include <wx/notebook.h>

class CMeetingCore;
class CPPMeetingList;
class CPPUserList;
class CPPAllUsers;

class CListSelector : public wxNotebook {
public:
    CListSelector(wxWindow* parent, const wxSize& size);
    // Creates the pages and adds the tabs in their order: [common] "RoomList" with the meeting list
    // (image 0), "CurrentRoom" with the meeting's users (image 1), "UserList" with the directory (image 2).
    void InitPages(CMeetingCore& core);
    // The tab texts from the current language; the pictures stay off while the tabs would not fit with
    // them (checked again whenever the strip's width changes).
    void SetLangText();

    CPPMeetingList* MeetingPage() const { return meetings_; }
    CPPUserList* UserPage() const { return users_; }
    CPPAllUsers* AllUsersPage() const { return directory_; }

private:
    void FitImages();

    int imagesShown_ = -1;  // unknown, off, on
    CPPMeetingList* meetings_ = nullptr;
    CPPUserList* users_ = nullptr;
    CPPAllUsers* directory_ = nullptr;
};
