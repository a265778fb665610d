/*
 * Keeps the list's rows and converts their text on the way in and out. SetItemText cuts a text to
 * fit and encodes it, GetItemText decodes it, and CellDisplayText turns the result into UTF-8
 * using the code page CellCodePage picks. What belongs to a column is spread over its flags, each
 * row's cells and each row's images, and InsertColumn has to shift all three together. Record
 * pointers and CellBase64 references into the rows last only until rows are inserted or deleted.
 */
#include "controls/MLListModel.h"

#include <algorithm>

#include "base/CodePageInfo.h"
#include "controls/Base64.h"
#include "sys/CodePage.h"

namespace {

bool IsLeadByte(unsigned char b, int codePage) {
    switch (codePage) {
        case 932:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950:
            return b >= 0x81 && b <= 0xFE;
        default:
            return false;
    }
}

// Gives CellBase64 something lasting to refer to when there is no cell.
const std::string kEmpty;

}  // namespace

size_t CutAtCharacter(std::string_view text, size_t limit, int codePage) {
    if (text.size() <= limit) return text.size();
    if (codePage == 65001) {
        // text[end] is the first byte left out; while it is a continuation byte, the cut would
        // split a character. For C3 A9 C3 A9 and a limit of 3, end goes back to 2.
        size_t end = limit;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        return end;
    }
    // A trail byte can have a lead byte's value, so double-byte text is walked from the start. In
    // code page 932, 82 A0 82 A0 with a limit of 3 is cut to 2 bytes.
    size_t at = 0;
    while (at < text.size()) {
        const size_t step =
            IsLeadByte(static_cast<unsigned char>(text[at]), codePage) && at + 1 < text.size() ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return at;
}

int CMLListModel::InsertColumn(int col, uint32_t flags) {
    if (ColumnCount() >= kMaxColumns) return -1;
    col = std::clamp(col, 0, ColumnCount());
    columnFlags_.insert(columnFlags_.begin() + col, flags);
    for (Row& row : rows_) {
        // Rows hold cells only as far as text was set, and a missing cell reads as empty, so
        // shorter rows need no shift.
        if (static_cast<int>(row.cells.size()) > col)
            row.cells.insert(row.cells.begin() + col, std::string());
        // The last image slot falls off, but at most 31 columns existed before this one, so no
        // column was using it.
        std::move_backward(row.record.images.begin() + col, row.record.images.end() - 1,
                           row.record.images.end());
        row.record.images[static_cast<size_t>(col)] = -1;
    }
    return col;
}

uint32_t CMLListModel::ColumnFlags(int col) const {
    return col >= 0 && col < ColumnCount() ? columnFlags_[static_cast<size_t>(col)] : 0;
}

void CMLListModel::SetColumnFlags(int col, uint32_t flags) {
    if (col >= 0 && col < ColumnCount()) columnFlags_[static_cast<size_t>(col)] = flags;
}

int CMLListModel::InsertItem(int item, std::string_view text, uint32_t data) {
    item = std::clamp(item, 0, ItemCount());
    Row row;
    row.record.data = data;
    rows_.insert(rows_.begin() + item, std::move(row));
    // The new row has no code page yet, so this first text is cut by the system code page's
    // characters.
    SetItemText(item, 0, text);
    return item;
}

bool CMLListModel::DeleteItem(int item) {
    if (item < 0 || item >= ItemCount()) return false;
    rows_.erase(rows_.begin() + item);
    return true;
}

bool CMLListModel::SetItemText(int item, int subitem, std::string_view text) {
    if (item < 0 || item >= ItemCount() || subitem < 0 || subitem >= kMaxColumns) return false;
    Row& row = rows_[static_cast<size_t>(item)];
    const int codePage =
        row.record.codePage == -1 ? CodePageInfo::Instance().SystemCodePage() : row.record.codePage;
    // The limit is 1023 / 4 * 3 = 765 bytes, which make 1,020 Base64 characters.
    text = text.substr(0, CutAtCharacter(text, kMaxCellBytes, codePage));
    if (static_cast<int>(row.cells.size()) <= subitem) row.cells.resize(static_cast<size_t>(subitem) + 1);
    row.cells[static_cast<size_t>(subitem)] = Base64Of(text);
    return true;
}

const std::string& CMLListModel::CellBase64(int item, int subitem) const {
    if (item < 0 || item >= ItemCount() || subitem < 0) return kEmpty;
    const Row& row = rows_[static_cast<size_t>(item)];
    return subitem < static_cast<int>(row.cells.size()) ? row.cells[static_cast<size_t>(subitem)] : kEmpty;
}

std::string CMLListModel::GetItemText(int item, int subitem) const {
    return BytesOfBase64(CellBase64(item, subitem));
}

bool CMLListModel::GetItemText(int item, int subitem, char* out, int* length) const {
    if (!out || !length || *length <= 0) return false;
    const std::string text = GetItemText(item, subitem);
    const MLItemRecord* record = Record(item);
    const int codePage =
        !record || record->codePage == -1 ? CodePageInfo::Instance().SystemCodePage() : record->codePage;
    // One byte is held back for the terminator: a *length of 10 leaves room for 9 bytes of text.
    const size_t room = static_cast<size_t>(*length) - 1;
    const size_t n = CutAtCharacter(text, room, codePage);
    std::copy_n(text.data(), n, out);
    out[n] = '\0';
    *length = static_cast<int>(n);
    return n == text.size();
}

int CMLListModel::FindItem(unsigned flags, std::string_view text, int start) const {
    if (!(flags & (kMLFindString | kMLFindPartial))) return -1;
    // Both forms compare the stored Base64 with the text's own, padding included: a partial search
    // therefore matches a longer text only on whole groups of three bytes.
    const std::string key = Base64Of(text);
    // A partial search for "abc" (YWJj) finds "abcd" (YWJjZA==), but one for "ab" (YWI=) does not
    // find "abc".
    auto matches = [&](int i) {
        const std::string& cell = CellBase64(i, 0);
        return (flags & kMLFindPartial) ? cell.compare(0, key.size(), key) == 0 : cell == key;
    };
    // The start row itself is passed over, and with kMLFindWrap it comes last: from 2 the order is
    // 3 to the end, then 0, 1, 2.
    const int first = std::max(start + 1, 0);
    for (int i = first; i < ItemCount(); ++i)
        if (matches(i)) return i;
    if (flags & kMLFindWrap)
        for (int i = 0; i < std::min(first, ItemCount()); ++i)
            if (matches(i)) return i;
    return -1;
}

const MLItemRecord* CMLListModel::Record(int item) const {
    return item >= 0 && item < ItemCount() ? &rows_[static_cast<size_t>(item)].record : nullptr;
}

MLItemRecord* CMLListModel::Record(int item) {
    return item >= 0 && item < ItemCount() ? &rows_[static_cast<size_t>(item)].record : nullptr;
}

int CMLListModel::CellCodePage(int item, int subitem, int defaultCodePage) const {
    // The UTF-8 flag is tested first, so it wins over the row's code page and over
    // kMLDefaultCodePage.
    if (ColumnFlags(subitem) & kMLUtf8Text) return plat::kCodePageUtf8;
    const MLItemRecord* record = Record(item);
    if (!record || record->codePage == -1 || (ColumnFlags(subitem) & kMLDefaultCodePage))
        return defaultCodePage;
    return record->codePage;
}

std::string CMLListModel::CellDisplayText(int item, int subitem, int defaultCodePage) const {
    if (ColumnFlags(subitem) & kMLNoText) return std::string();
    return ToUtf8(GetItemText(item, subitem), CellCodePage(item, subitem, defaultCodePage));
}
