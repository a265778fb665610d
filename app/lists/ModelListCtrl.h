#pragma once
// The base of the list controls that show a list model of the core: a report list with the fonts of the
// four code pages, the house colours, and a message target on which the model announces its changes
// (WM_LISTCHANGED); each change reloads the rows from the model's copy, on the UI thread.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/LangText.h"
#include "controls/MLListCtrl.h"
#include "meeting/ListView.h"

class CModelListCtrl : public CMLListCtrl {
public:
    CModelListCtrl(wxWindow* parent, wxWindowID id, ListView& link);
    ~CModelListCtrl() override;
    plat::ui::Hwnd Handle() const { return handle_; }
    // Rows from the model now (also what a change notice runs).
    void Reload();
    // The headings again from the current language.
    void RefreshHeadings();
    // Run after every reload (the main window follows the meeting list this way).
    void SetReloaded(std::function<void()> fn) { reloaded_ = std::move(fn); }
    // -1 without a selected row.
    long SelectedRow() const;

protected:
    // Fills the rows from the model.
    virtual void Fill() = 0;
    // Columns: the heading is the language text of heading; width in pixels.
    void AddColumn(int column, const LangKey& heading, int width, uint32_t flags = 0);
    // The row's user or meeting id, read back from column 0; 0 for none.
    uint32_t IdAt(long row) const;

private:
    std::vector<LangKey> headings_;  // the heading of each column
    std::function<void()> reloaded_;
    ListView& link_;
    plat::ui::Hwnd handle_;
};
