/*
 * Goes from the core's state to a chosen command: CoreMenuContext takes a snapshot, MakeListMenu
 * builds and enables the items from it, and PopupListMenu shows the menu and waits for the choice.
 * CoreMenuContext leaves meetingChairman, rowUser and rowShared at their defaults, so a caller
 * whose menu depends on them fills them in before the menu is built. Item ids become native ids
 * inside the menu and are turned back on return.
 */
#include "lists/ListMenuPopup.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "MainMenus.h"
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"

ListMenuContext CoreMenuContext(CMeetingCore& core, const ListMenuHost& host) {
    ListMenuContext c;
    c.ownUser = core.MeetingState().GetOwnUserId();
    c.ownFlags = core.Directory().GetOwnFlags();
    c.inMeeting = core.MeetingState().GetMeetingId() != 0;
    c.chairman = core.ChairmanId();
    c.secretary = core.SecretaryId();
    // An empty std::function throws when called, so it is tested first; without one the chair's
    // entries are off.
    c.chairMenus = host.chairMenus && host.chairMenus();
    c.meetingMode = MeetingMode.load();
    return c;
}

std::unique_ptr<wxMenu> MakeListMenu(ListMenu menu, const ListMenuContext& context) {
    auto m = std::make_unique<wxMenu>();
    for (const ListMenuItem& item : ListMenuItems(menu)) {
        if (item.id == 0) {
            m->AppendSeparator();
            continue;
        }
        // Ids past the toolkit's range (32800 and up) travel as their native stand-ins.
        const int native = mainmenus::NativeId(item.id);
        m->Append(native, wxString::FromUTF8(GetLangText(item.label)));
        m->Enable(native, ListMenuItemEnabled(menu, item.id, context));
    }
    return m;
}

int PopupListMenu(wxWindow& page, ListMenu menu, const ListMenuContext& context) {
    const std::unique_ptr<wxMenu> m = MakeListMenu(menu, context);
    const int id = page.GetPopupMenuSelectionFromUser(*m);
    // 0 is free to mean no choice, since among the items it marks only separators.
    return id == wxID_NONE ? 0 : mainmenus::ResourceId(id);
}
