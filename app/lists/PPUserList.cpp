/*
 * Links the member list to the video opener, the floor commands and the member menu. A double
 * click gathers the meeting's state, has JudgeMemberDblclk decide on it, and then opens the video
 * and sends the floor command. Requests from the core arrive through the page's message target and
 * share OpenUserVideo with the clicks. The members model must hold the target's handle only while
 * the target exists.
 */
#include "lists/PPUserList.h"

#include <wx/sizer.h>

#include "base/ByteOrder.h"
#include "base/LangText.h"
#include "lists/UserListCtrl.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"
#include "msg/MessageBox.h"
#include "protocol/CoreMessages.h"

namespace {

// Must match the column in which CUserListCtrl puts the state text, as OnRightClick reads it back.
constexpr int kStateColumn = 2;

}  // namespace

CPPUserList::CPPUserList(wxWindow* parent, CMeetingCore& core)
    : wxPanel(parent, kTemplateId), core_(core), handle_(plat::ui::CreateTarget()) {
    list_ = new CUserListCtrl(this, core.Members());
    list_->Bind(wxEVT_LIST_COL_CLICK, [](wxListEvent&) {});
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnClickUser(e.GetIndex()); });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { OnDblclkUser(e.GetIndex()); });
    list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) { OnRightClick(e.GetIndex()); });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    SetSizer(sizer);
    plat::ui::SetHandler(handle_, WM_OPENUSERVIDEO, [this](plat::ui::WPARAM user, plat::ui::LPARAM) {
        OpenUserVideo(static_cast<uint32_t>(user));
        return 0;
    });
    // Registered last, when the handler and the list are in place to serve a request.
    core_.Members().SetUserPage(handle_);
}

CPPUserList::~CPPUserList() {
    core_.Members().SetUserPage({});
    plat::ui::DestroyTarget(handle_);
}

void CPPUserList::OpenUserVideo(uint32_t user) {
    if (user == 0 || user == MainUserId.load()) return;
    if (opener_) opener_(user);
}

void CPPUserList::OnClickUser(long row) {
    row_ = row;
}

uint32_t CPPUserList::OnDblclkUser(long row) {
    const uint32_t user = list_->UserAt(row);
    if (user == 0) return 0;
    MemberDblclk d;
    d.ownUser = core_.MeetingState().GetOwnUserId();
    d.user = user;
    d.mainUser = MainUserId.load();
    d.chairman = core_.ChairmanId();
    d.secretary = core_.SecretaryId();
    d.mode = MeetingMode.load();
    d.userHoldsFloor = core_.Floor().Contains(user);
    d.opened = opened_;
    d.windows = core_.MeetingState().GetWindowCount();
    // Both refusals return before the video and the floor command, so a refused double click
    // changes nothing.
    switch (JudgeMemberDblclk(d)) {
        case DblclkVerdict::kRefuseChairmanMode:
            LangMessageBox("SorryChairmanMode", plat::ui::MB_ICONINFORMATION);
            return 0;
        case DblclkVerdict::kRefuseThree:
            LangMessageBox("SorryOnlyEnterThreeMeet", plat::ui::MB_ICONINFORMATION);
            return 0;
        case DblclkVerdict::kOpenCounted:
            // Only this verdict adds to the count, which goes back into the next judgement as
            // d.opened; OnVideoWindowClosed takes one off.
            ++opened_;
            break;
        case DblclkVerdict::kOpen:
            break;
    }
    OpenUserVideo(user);
    // The command is eight bytes, the code in bytes 0 to 3 and the user id in bytes 4 to 7, low
    // byte first: user 258 is written as 02 01 00 00.
    uint8_t floor[8];
    PutLE32(floor, CMeetingCore::kFloorGive);
    PutLE32(floor + 4, user);
    core_.SendFloorCommand(floor, sizeof floor);
    return user;
}

uint32_t CPPUserList::OpenSelectedUserVideo(long row) {
    const uint32_t user = list_->UserAt(row);
    if (row < 0 || user == 0) return 0;
    OpenUserVideo(user);
    return user;
}

void CPPUserList::OnRightClick(long row) {
    const uint32_t user = list_->UserAt(row);
    if (row < 0 || user == 0) return;
    ListMenuContext context = CoreMenuContext(core_, host_);
    context.rowUser = user;
    // The state is read from the shown text, so it is compared with the same language text
    // StateText uses; a row in the "SharedConnected" state does not count as shared here.
    context.rowShared = list_->GetItemText(row, kStateColumn) == GetLangText("others", "Shared");
    const int id = PopupListMenu(*this, ListMenu::kUserMenu, context);
    if (id != 0 && host_.command) host_.command(id, user);
}
