/*
 * Holds the tab order, the selected index and the floating flags, and answers floating and user
 * selection with a TabEffects that the window side carries out. A tool page has at most one entry,
 * docked or placeholder, and Float swaps one for the other. speakerOut_ decides how
 * SelectFirstDockedPage chooses. The selected index is -1 while there are no tabs, so each edit of
 * the list has to mend it.
 */
#include "AppTabModel.h"

#include <algorithm>

int AppTabModel::Image(TabPage page) {
    switch (page) {
        case TabPage::Speaker:
            return 0;
        case TabPage::Whiteboard:
            return 1;
        case TabPage::Browse:
            return 2;
        case TabPage::DocShare:
            return 3;
        case TabPage::Lecture:
            return 4;
        case TabPage::Fourth:
            return -1;
    }
    return -1;
}

LangKey AppTabModel::LabelKey(TabPage page) {
    switch (page) {
        case TabPage::Speaker:
            return LangKey{"others", "Speaker"};
        case TabPage::Whiteboard:
            return LangKey{"others", "Scribvel"};
        case TabPage::Browse:
            return LangKey{"others", "IeShare"};
        case TabPage::DocShare:
            return LangKey{"others", "DocShare"};
        case TabPage::Lecture:
            return LangKey{"others", "Oratel"};
        case TabPage::Fourth:
            return {};
    }
    return {};
}

int AppTabModel::FloorCommand(TabPage page) {
    switch (page) {
        case TabPage::Speaker:
            return 6005;
        case TabPage::Whiteboard:
            return 6003;
        case TabPage::Browse:
            return 6002;
        case TabPage::DocShare:
            return 6006;
        case TabPage::Lecture:
            return 0;
        case TabPage::Fourth:
            return 6007;
    }
    return 0;
}

std::optional<TabPage> AppTabModel::PageOfFloorCode(uint32_t code) {
    // The lecture is tested apart and left out of the loop: its FloorCommand is 0, so there 6012
    // would not be found and code 0 would match it.
    constexpr uint32_t kLectureCode = 6012;
    if (code == kLectureCode) return TabPage::Lecture;
    for (TabPage page :
         {TabPage::Speaker, TabPage::Whiteboard, TabPage::Browse, TabPage::DocShare, TabPage::Fourth})
        if (static_cast<uint32_t>(FloorCommand(page)) == code) return page;
    return std::nullopt;
}

void AppTabModel::InitPages() {
    tabs_ = {{TabPage::Browse}};
    selected_ = 0;
}

// Null for the speaker and fourth pages, which have no floating flag; Float then changes nothing.
bool* AppTabModel::Flag(TabPage page) {
    switch (page) {
        case TabPage::Whiteboard:
            return &whiteboard_;
        case TabPage::Browse:
            return &browse_;
        case TabPage::DocShare:
            return &docShare_;
        case TabPage::Lecture:
            return &lecture_;
        default:
            return nullptr;
    }
}

// Builds a separate list, because the caller docks each page while walking it and so clears the
// flags read here.
std::vector<TabPage> AppTabModel::PagesToDockOnLeaving() const {
    std::vector<TabPage> pages;
    for (TabPage page : {TabPage::Whiteboard, TabPage::Browse, TabPage::DocShare})
        if (Floating(page)) pages.push_back(page);
    return pages;
}

bool AppTabModel::Floating(TabPage page) const {
    switch (page) {
        case TabPage::Whiteboard:
            return whiteboard_;
        case TabPage::Browse:
            return browse_;
        case TabPage::DocShare:
            return docShare_;
        case TabPage::Lecture:
            return lecture_;
        default:
            return false;
    }
}

int AppTabModel::Find(TabEntry entry) const {
    const auto it = std::find(tabs_.begin(), tabs_.end(), entry);
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

// Keeps the selection on the same tab where it can: with three tabs and index 2 selected, removing
// index 0 selects 1, the same tab as before. Removing the selected tab selects the one after it,
// or else the last; removing the only tab gives -1.
void AppTabModel::Remove(TabEntry entry) {
    const int at = Find(entry);
    if (at < 0) return;
    tabs_.erase(tabs_.begin() + at);
    if (selected_ >= static_cast<int>(tabs_.size()))
        selected_ = static_cast<int>(tabs_.size()) - 1;
    else if (selected_ > at)
        --selected_;
}

TabEffects AppTabModel::Float(TabPage page, bool floating) {
    TabEffects effects;
    bool* flag = Flag(page);
    if (!flag) return effects;
    *flag = floating;
    if (floating) {
        Remove({page, false});
        if (Find({page, true}) < 0) tabs_.push_back({page, true});
        return SelectFirstDockedPage();
    }
    Remove({page, true});
    if (Find({page, false}) < 0) tabs_.push_back({page, false});
    // When the page's placeholder was the only tab, its removal left -1; the docked page is then
    // selected.
    if (selected_ < 0) selected_ = 0;
    return effects;
}

void AppTabModel::BringSpeakerBack(TabEffects& effects) {
    effects.speakerFromListTab = true;
    Remove({TabPage::Speaker, true});
    tabs_.insert(tabs_.begin(), {TabPage::Speaker, false});
    selected_ = 0;
    speakerOut_ = false;
    effects.relayout = true;
}

TabEffects AppTabModel::SelectFirstDockedPage() {
    TabEffects effects;
    // With the speaker page not moved out, the first tab is taken. Otherwise the tools are tried
    // in the fixed order below, not in tab order, and if none is docked the speaker page comes
    // back.
    if (!speakerOut_) {
        selected_ = tabs_.empty() ? -1 : 0;
        effects.relayout = true;
        return effects;
    }
    for (TabPage page : {TabPage::Whiteboard, TabPage::Browse, TabPage::DocShare, TabPage::Lecture}) {
        const int at = Find({page, false});
        if (!Floating(page) && at >= 0) {
            selected_ = at;
            return effects;
        }
    }
    BringSpeakerBack(effects);
    return effects;
}

TabEffects AppTabModel::OnSelChange(int index, int videoWindows) {
    TabEffects effects;
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return effects;
    // A copy, since the calls below change tabs_ and a reference into it could dangle.
    const TabEntry chosen = tabs_[static_cast<size_t>(index)];
    if (chosen.placeholder && chosen.page != TabPage::Speaker) {
        effects = SelectFirstDockedPage();
        effects.raiseFloating = chosen.page;
        return effects;
    }
    if (chosen.placeholder) {
        BringSpeakerBack(effects);
        return effects;
    }
    selected_ = index;
    if (chosen.page != TabPage::Speaker && !speakerOut_ && videoWindows > 0) {
        speakerOut_ = true;
        Remove({TabPage::Speaker, false});
        tabs_.insert(tabs_.begin(), {TabPage::Speaker, true});
        effects.speakerToListTab = true;
    }
    // The index may have shifted: with co-browsing as the only tab, at 0, and a video window open,
    // the speaker's placeholder goes in front and co-browsing moves to 1.
    selected_ = Find(chosen);
    effects.relayout = true;
    effects.floorCommand = FloorCommand(chosen.page);
    return effects;
}

// Matches docked entries only, so a floating page answers false. No TabEffects result, so
// selecting a page for a received floor code sends no command back.
bool AppTabModel::SelectPage(TabPage page) {
    const int at = Find({page, false});
    if (at < 0) return false;
    selected_ = at;
    return true;
}

// The floating flags and speakerOut_ keep their values.
void AppTabModel::DropPages() {
    tabs_.clear();
    selected_ = -1;
}
