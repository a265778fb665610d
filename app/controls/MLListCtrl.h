#pragma once
// The report list of every user, meeting and transfer list (and of document sharing): cells kept as
// Base64 of their bytes and shown in each row's code page and font, striped rows, an image per column.
#include <wx/listctrl.h>

#include <map>
#include <vector>

#include "controls/MLHeaderCtrl.h"
#include "controls/MLListModel.h"

class CMLListCtrl : public wxListCtrl {
public:
    CMLListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Columns: flags are kept with the column (MLColumnFlags). -1 past 32 columns.
    long InsertColumn(long col, const wxString& heading, int format = wxLIST_FORMAT_LEFT, int width = -1,
                      uint32_t flags = 0);

    // Rows: texts are the caller's code-page bytes.
    long InsertItem(long item, std::string_view text, uint32_t data = 0);
    bool DeleteItem(long item);
    bool DeleteAllItems();
    bool SetItemText(long item, int subitem, std::string_view text);
    std::string GetItemText(long item, int subitem = 0) const;
    bool GetItemText(long item, int subitem, char* out, int* length) const;
    long FindItem(long start, std::string_view text, unsigned flags = kMLFindString) const;
    uint32_t GetItemData(long item) const;
    int SetItemData(long item, uint32_t value);
    int GetItemFont(long item) const;
    int SetItemFont(long item, int codePage);
    int SetItemImage(long item, int image, int column);

    // The font drawn for rows of a code page.
    int AddFont(int codePage, const wxFont& font);
    // Text colours, the selection colour and the colours rows cycle through.
    int SetColors(const wxColour& text, const wxColour& selectedText, const wxColour& selection, int count,
                  const wxColour* colours);
    // The small image list (the list does not own it); the header draws its column images from it too.
    wxImageList* SetSmallImages(wxImageList* images);
    CMLHeaderCtrl& Header() { return header_; }

    const CMLListModel& Model() const { return model_; }
    // The background colour of a row (white without stripes).
    wxColour RowColour(long row) const;

private:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;
    void Resync();
    // The rows' window is drawn here: the stripes (continued below the last row), then each row.
    void OnPaintRows(wxPaintEvent&);
    void DrawRow(wxDC& dc, long row, const wxRect& rect, int clientWidth);

    CMLListModel model_;
    std::map<int, wxFont> fonts_;
    std::vector<wxColour> stripes_;
    wxColour text_{*wxBLACK}, selectedText_{*wxWHITE}, selection_;
    wxImageList* smallImages_ = nullptr;
    mutable wxItemAttr attr_;
    CMLHeaderCtrl header_;
};
