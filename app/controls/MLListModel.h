#pragma once
// The rows of the owner-drawn report list without a window: each cell's text kept as Base64 of its
// bytes, one record per row (caller's value, code page, an image per column) and the columns' flags.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Column flags, kept with each column's header item.
enum MLColumnFlags : uint32_t {
    kMLIndentImage = 1,      // keep 16 pixels for an image even when the cell has none
    kMLCentreImage = 2,      // centre the cell's image in the column
    kMLNoText = 4,           // image only
    kMLDefaultCodePage = 8,  // this column's text is in the program's default code page
    kMLUtf8Text = 16         // this column's text is UTF-8 (the program's own language texts)
};

// What FindItem looks for: the whole text, or (partial) a text whose Base64 starts with the text's.
enum MLFindFlags : unsigned { kMLFindString = 0x2, kMLFindPartial = 0x8, kMLFindWrap = 0x20 };

struct MLItemRecord {
    uint32_t data = 0;
    int codePage = -1;  // -1: the program's default code page and the list's own font
    std::array<int, 32> images;
    MLItemRecord() { images.fill(-1); }
};

class CMLListModel {
public:
    static constexpr int kMaxColumns = 32;
    // A cell holds at most this many Base64 characters (one more for the terminator makes 1,024).
    static constexpr int kMaxCellChars = 1023;
    // The longest text whose Base64 form fits: longer texts are cut at a character boundary.
    static constexpr int kMaxCellBytes = kMaxCellChars / 4 * 3;

    // The index the column got, or -1 past the last column the list can hold.
    int InsertColumn(int col, uint32_t flags);
    int ColumnCount() const { return static_cast<int>(columnFlags_.size()); }
    uint32_t ColumnFlags(int col) const;
    void SetColumnFlags(int col, uint32_t flags);

    // The index of the new row (at item, or at the end when item is past it); its record carries data.
    int InsertItem(int item, std::string_view text, uint32_t data = 0);
    bool DeleteItem(int item);
    void DeleteAllItems() { rows_.clear(); }
    int ItemCount() const { return static_cast<int>(rows_.size()); }

    // Stores the text's Base64; a text of more than kMaxCellBytes is cut at a character boundary of the
    // row's code page first. False for a cell outside the list.
    bool SetItemText(int item, int subitem, std::string_view text);
    std::string GetItemText(int item, int subitem) const;
    // Decodes into out (room *length bytes with the terminator; cut at a character boundary when it does
    // not fit). *length receives the bytes written; true when the whole text fit.
    bool GetItemText(int item, int subitem, char* out, int* length) const;
    // The stored Base64 form (empty for a cell outside the list).
    const std::string& CellBase64(int item, int subitem) const;

    // The first row after start (-1: from the first) whose column-0 Base64 equals, or with
    // kMLFindPartial starts with, the Base64 of text; kMLFindWrap goes on from the top. -1 when none.
    int FindItem(unsigned flags, std::string_view text, int start) const;

    const MLItemRecord* Record(int item) const;
    MLItemRecord* Record(int item);

    // The code page a cell's text is decoded with: the row's, or defaultCodePage for a row without one
    // and for columns flagged kMLDefaultCodePage; UTF-8 in columns flagged kMLUtf8Text.
    int CellCodePage(int item, int subitem, int defaultCodePage) const;
    // The text a cell shows, as UTF-8 (empty for image-only columns).
    std::string CellDisplayText(int item, int subitem, int defaultCodePage) const;

    // The brush of a row (or a stripe below the rows) among count striping brushes; -1 when none.
    static int StripeBrush(int row, int count) { return count > 0 ? row % count : -1; }

private:
    struct Row {
        MLItemRecord record;
        std::vector<std::string> cells;
    };
    std::vector<uint32_t> columnFlags_;
    std::vector<Row> rows_;
};

// The longest prefix of text, at most limit bytes, that ends on a character boundary of the code page
// (double-byte lead bytes of 932, 936, 949 and 950; UTF-8 for 65001; one byte a character otherwise).
size_t CutAtCharacter(std::string_view text, size_t limit, int codePage);
