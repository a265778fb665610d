#pragma once
// The tab strip (id 232) under which the tool windows and the speaker videos are shown; a tool page
// floats in a frame of its own, leaving a placeholder tab that brings it forward, and docks back.
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "AppPlugins.h"
#include "AppTabModel.h"

class CAppTab : public ITabHost {
public:
    enum { kId = 232 };
    CAppTab();
    ~CAppTab() override;

    // ITabHost.
    wxWindow* Create(wxWindow* parent) override;
    void ActivateFirstPage() override;
    void DropPages() override;
    void ActivatePageOfFloorCode(uint32_t code) override;
    void DockFloatingPages() override;

    // The window a page shows (the tool's own window, made by the tool library); the host reparents it.
    void SetPageWindow(TabPage page, wxWindow* window);
    wxWindow* PageWindow(TabPage page) const;
    // The frame a floating page lives in (null while docked).
    wxFrame* FloatingFrame(TabPage page) const;

    void FloatWhiteboard(bool floating) { Float(TabPage::Whiteboard, floating); }
    void FloatBrowse(bool floating) { Float(TabPage::Browse, floating); }
    void FloatDocShare(bool floating) { Float(TabPage::DocShare, floating); }
    void FloatLecture(bool floating) { Float(TabPage::Lecture, floating); }
    void Float(TabPage page, bool floating);
    // Relabels the page's tab, when the page is a tab (the speaker page reads "MainSpeaker" while the
    // main place is on it).
    void SetLabel(TabPage page, const std::string& text);
    // Labels every tab again from the current language.
    void RefreshTexts() {
        speakerLabel_.clear();
        Sync();
    }
    // Programmatic selection (no floor command); false when the page is no tab.
    bool SelectPage(TabPage page);
    void SelectFirstDockedPage();
    // What the user's choice of tab index does.
    void OnSelChange(int index);

    const AppTabModel& Model() const { return model_; }
    wxNotebook* Notebook() const { return book_; }

    // Wiring to the rest of the program.
    std::function<void(int command)> sendFloorCommand;
    std::function<void()> relayout;
    std::function<int()> videoWindowCount;
    std::function<void(wxWindow* speakerPage, bool toListTab)> moveSpeakerPage;
    // A page went into its own frame or came back (also by the frame's close box).
    std::function<void(TabPage page, bool floating)> floatChanged;

private:
    static constexpr int kPages = 6;
    static size_t Slot(TabPage page) { return static_cast<size_t>(page); }
    void Sync();
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnBookDestroyed(wxWindowDestroyEvent& event);
    void Dock(TabPage page);
    wxWindow* TabWindow(TabPage page) const;
    void Apply(const TabEffects& effects);

    AppTabModel model_;
    wxNotebook* book_ = nullptr;
    std::array<wxWindow*, kPages> pages_{};
    std::array<wxWindow*, kPages> containers_{};
    std::array<wxWindow*, kPages> placeholders_{};
    std::array<wxFrame*, kPages> frames_{};
    bool syncing_ = false;
    std::string speakerLabel_;  // the speaker tab's label when set by SetLabel
};
