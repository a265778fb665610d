/*
 * Shows the members model as rows of the shared list base, turning each member's state into
 * language text. The base calls Fill on every reload, after it has emptied the list.
 */
#include "lists/UserListCtrl.h"

#include "base/LangText.h"

CUserListCtrl::CUserListCtrl(wxWindow* parent, MeetingUserListModel& model)
    : CModelListCtrl(parent, kControlId, model.View()), model_(model) {
    AddColumn(0, LangKey{"common", "ID"}, 50);
    AddColumn(1, LangKey{"common", "Participator"}, 65);
    // The state is UTF-8 language text, unlike the name, which is in the user's code page, so this
    // column carries its own flag.
    AddColumn(2, LangKey{"common", "AppShare"}, 60, kMLUtf8Text);
    Reload();
}

std::string CUserListCtrl::StateText(MeetingUserListModel::State state) {
    using State = MeetingUserListModel::State;
    switch (state) {
        case State::kShared:
            return GetLangText("others", "Shared");
        case State::kSharedConnected:
            return GetLangText("others", "SharedConnected");
        case State::kSpeaking:
            return GetLangText("others", "Speaking");
        case State::kUnshared:
            // Leaves the switch to share the final return, which also serves a value outside the
            // enumeration.
            break;
    }
    return GetLangText("others", "Unshared");
}

void CUserListCtrl::Fill() {
    long at = 0;
    for (const MeetingUserListModel::Row& u : model_.Rows()) {
        InsertItem(at, std::to_string(u.user));
        SetItemText(at, 1, u.name);
        SetItemText(at, 2, StateText(u.state));
        SetItemFont(at, static_cast<int>(u.codePage));
        ++at;
    }
}
