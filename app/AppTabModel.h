#pragma once
// The tool tab host's pages without a window: which pages are tabs, which float with a placeholder tab
// in their place, where the speaker page is, and what selecting a tab asks of the program.
#include <optional>
#include <vector>

#include "base/LangText.h"

enum class TabPage { Speaker, Whiteboard, Browse, DocShare, Lecture, Fourth };

struct TabEntry {
    TabPage page;
    bool placeholder = false;
    bool operator==(const TabEntry&) const = default;
};

// What the window side does after a change.
struct TabEffects {
    int floorCommand = 0;                  // sent through the meeting core when not 0
    bool relayout = false;                 // post the main window's relayout
    std::optional<TabPage> raiseFloating;  // bring that floating page's window forward
    bool speakerToListTab = false;         // the speaker page moves to the main window's list tab
    bool speakerFromListTab = false;       // and back
};

class AppTabModel {
public:
    // The page's image in the tab image list and its label key in section "others".
    static int Image(TabPage page);
    static LangKey LabelKey(TabPage page);
    // The floor command sent when the user selects the page (0: none).
    static int FloorCommand(TabPage page);
    // The page a floor command brings forward (the lecture's is 6012); none for any other code.
    static std::optional<TabPage> PageOfFloorCode(uint32_t code);

    // The tabs after the pages are made: the co-browsing page only.
    void InitPages();
    const std::vector<TabEntry>& Tabs() const { return tabs_; }
    int Selected() const { return selected_; }
    bool Floating(TabPage page) const;
    bool SpeakerMovedOut() const { return speakerOut_; }

    // Floats or docks a tool page (whiteboard, co-browsing, document sharing, lecture).
    TabEffects Float(TabPage page, bool floating);
    TabEffects SelectFirstDockedPage();
    // The pages that dock again when the meeting is left: the floating whiteboard, co-browsing and
    // document-sharing pages, in that order. A floating lecture page stays floating.
    std::vector<TabPage> PagesToDockOnLeaving() const;
    // The user selected tab index; videoWindows is the number of user video windows.
    TabEffects OnSelChange(int index, int videoWindows);
    // Programmatic selection (floor commands, a lecture's first frame): false when the page is no tab.
    bool SelectPage(TabPage page);
    // Shut-down: every tab goes, the windows stay.
    void DropPages();

private:
    int Find(TabEntry entry) const;
    void Remove(TabEntry entry);
    void BringSpeakerBack(TabEffects& effects);
    bool* Flag(TabPage page);

    std::vector<TabEntry> tabs_;
    int selected_ = -1;
    bool whiteboard_ = false, browse_ = false, lecture_ = false, docShare_ = false, speakerOut_ = false;
};
