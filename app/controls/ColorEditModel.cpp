/*
 * Holds the text of an edit view and works out its wrapping, scrolling, caret and selection
 * without drawing. stored_ keeps the lines as given; displayed_ keeps the pieces they wrap into at
 * the current width. The caret, the anchor, the press position and the first visible line all
 * refer to displayed_, so Rewrap sets them back whenever it rebuilds those pieces. Keys and mouse
 * move the caret, and the selection is whatever lies between anchor and caret.
 */
#include "controls/ColorEditModel.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace {

// Get returns a reference, so an index out of range needs a string that outlives the call.
const std::wstring kNoText;

bool IsLatin(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
bool IsWordChar(wchar_t c) {
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

}  // namespace

const std::wstring& StringList::Get(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : kNoText;
}

void StringList::Set(int index, std::wstring text) {
    if (index >= 0 && index < Count()) items_[static_cast<size_t>(index)] = std::move(text);
}

// index only chooses an end: 0 or less puts the text in front, anything greater appends it. With
// update false the longest length goes stale until UpdateLongest runs, which spares a full scan
// per line in a batch.
void StringList::Insert(std::wstring text, int index, bool update) {
    if (index <= 0)
        items_.insert(items_.begin(), std::move(text));
    else
        items_.push_back(std::move(text));
    if (update) UpdateLongest();
}

void StringList::UpdateLongest() {
    longest_ = 0;
    for (const auto& s : items_) longest_ = std::max(longest_, static_cast<int>(s.size()));
}

void StringList::Clear() {
    items_.clear();
    longest_ = 0;
}

// A change of height alone rewraps as well, and so resets scrolling and selection.
void ColorEditModel::SetClientSize(int width, int height) {
    width_ = width;
    height_ = height;
    Rewrap();
}

void ColorEditModel::AddLineW(std::wstring_view text) {
    stored_.Insert(std::wstring(text), 0, true);
    // Too narrow to wrap: the line is shown whole until Rewrap at a usable width rebuilds
    // displayed_ from stored_.
    if (width_ < 10) {
        displayed_.Insert(std::wstring(text), 0, true);
        return;
    }
    // The other lines wrap as before: only the new one is wrapped, and its pieces go in front.
    StringList pieces;
    WrapInto(std::wstring(text), pieces);
    // Each insertion goes to the very front, so the pieces are taken last to first: for A, B first
    // B goes in, then A before it.
    for (int i = pieces.Count() - 1; i >= 0; --i) displayed_.Insert(pieces.Get(i), 0, false);
    displayed_.UpdateLongest();
    first_ = 0;
    anchor_ = caret_ = down_ = TextPos{};
}

void ColorEditModel::SetText(std::wstring_view text) {
    Clear();
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            stored_.Insert(line, 1, false);
            line.clear();
        } else if (c == L'\t') {
            // Tabs become four spaces and carriage returns vanish, so "a\tb\r\n" is stored as "a
            // b".
            line += L"    ";
        } else if (c != L'\r') {
            line += c;
        }
    }
    // Keeps a last line that has no line feed; a closing line feed adds no empty line.
    if (!line.empty()) stored_.Insert(line, 1, false);
    stored_.UpdateLongest();
    Rewrap();
}

void ColorEditModel::Clear() {
    stored_.Clear();
    displayed_.Clear();
    first_ = 0;
    anchor_ = caret_ = down_ = TextPos{};
}

void ColorEditModel::Rewrap() {
    if (width_ < 10) return;
    displayed_.Clear();
    for (int i = 0; i < stored_.Count(); ++i) WrapInto(stored_.Get(i), displayed_);
    displayed_.UpdateLongest();
    first_ = 0;
    anchor_ = caret_ = down_ = TextPos{};
}

// Cuts pieces off the front of its own copy of the line until the rest is narrower than the view,
// and appends them to into in order.
void ColorEditModel::WrapInto(std::wstring line, StringList& into) const {
    for (;;) {
        const int len = static_cast<int>(line.size());
        // A single character is accepted at any width; an empty line still yields one displayed
        // line.
        if (len <= 1 || measure_(line) < width_) {
            into.Insert(std::move(line), 1, false);
            return;
        }
        // k becomes the shortest prefix that is no longer narrower than the view, or the whole
        // length. With characters 10 wide and a width of 100, k stops at 10, n becomes 11 and then
        // 7, so the piece is 70 wide.
        int k = 1;
        while (k < len && measure_(std::wstring_view(line).substr(0, static_cast<size_t>(k))) < width_) ++k;
        int n = k + 1;
        if (n > 4) n -= 4;
        // Looks for a better place only when the cut would fall between two Latin letters and the
        // piece is longer than 16; other text is cut where it stands.
        if (n > 16 && n < len && IsLatin(line[static_cast<size_t>(n - 1)]) &&
            IsLatin(line[static_cast<size_t>(n)])) {
            const size_t space = line.rfind(L' ', static_cast<size_t>(n - 1));
            // A space at most 9 back takes the cut just behind it: n = 20 with a space at 13 gives
            // 14.
            if (space != std::wstring::npos && n - static_cast<int>(space) <= 9) {
                n = static_cast<int>(space) + 1;
            } else {
                // Without a near space, walks back to the character before the word: n = 20 with a
                // hyphen at 15 passes 4 letters and cuts at 16. A run of ten or more letters is
                // split where it is.
                int at = n - 1, letters = 0;
                while (at >= 0 && IsLatin(line[static_cast<size_t>(at)]) && letters <= 9) --at, ++letters;
                if (at >= 0 && letters <= 9) n = at + 1;
            }
        }
        // At least one character must go, or the loop would not end; n can also be one more than a
        // very short line.
        n = std::clamp(n, 1, len);
        into.Insert(line.substr(0, static_cast<size_t>(n)), 1, false);
        line.erase(0, static_cast<size_t>(n));
        if (line.empty()) return;
    }
}

int ColorEditModel::VisibleLines() const {
    // Counts whole lines only, and never more than there are.
    return std::min(height_ / kLineHeight, GetLineCount());
}

void ColorEditModel::ScrollToCaret() {
    const int v = VisibleLines();
    const int e = std::min(first_ + v, GetLineCount());
    if (caret_.line > e - 1 && v < GetLineCount() - 1)
        first_ = std::max(0, first_ + caret_.line - (e - 1));
    else if (caret_.line < first_)
        first_ = caret_.line;
}

void ColorEditModel::AfterMove(bool shift) {
    // Without shift the anchor follows the caret, which empties the selection.
    if (!shift) anchor_ = caret_;
    ScrollToCaret();
}

void ColorEditModel::OnKey(Key key, bool shift, bool ctrl) {
    const int last = GetLineCount() - 1;
    // With no lines there is nowhere to move, and the clamps below need last to be at least 0.
    if (last < 0) return;
    const std::wstring& text = displayed_.Get(caret_.line);
    auto at = [&](int i) { return text[static_cast<size_t>(i)]; };
    switch (key) {
        case Key::Left:
            if (caret_.column == 0) {
                if (caret_.line > 0) caret_ = {LineLength(caret_.line - 1), caret_.line - 1};
            } else if (ctrl) {
                // Skips spaces, then the word before them: in "one two" column 7 goes to 4, then
                // to 0. On other characters neither loop moves, and the caret steps by one.
                int c = caret_.column;
                while (c > 0 && at(c - 1) == L' ') --c;
                while (c > 0 && IsWordChar(at(c - 1))) --c;
                caret_.column = c == caret_.column ? c - 1 : c;
            } else {
                --caret_.column;
            }
            break;
        case Key::Right:
            if (caret_.column >= LineLength(caret_.line)) {
                if (caret_.line < last) caret_ = {0, caret_.line + 1};
            } else if (ctrl) {
                const int len = LineLength(caret_.line);
                // The mirror of the leftward case, stopping at the word's end: in "one two" column
                // 0 goes to 3, then to 7.
                int c = caret_.column;
                while (c < len && at(c) == L' ') ++c;
                while (c < len && IsWordChar(at(c))) ++c;
                caret_.column = c == caret_.column ? c + 1 : c;
            } else {
                ++caret_.column;
            }
            break;
        case Key::Up:
        case Key::Down:
            caret_.line = std::clamp(caret_.line + (key == Key::Up ? -1 : 1), 0, last);
            // The column is cut to the new line's length and the old one is not remembered, so
            // passing a short line loses it.
            caret_.column = std::min(caret_.column, LineLength(caret_.line));
            break;
        case Key::PageUp:
        case Key::PageDown:
            caret_.line = std::clamp(caret_.line + (key == Key::PageUp ? -1 : 1) * VisibleLines(), 0, last);
            caret_.column = std::min(caret_.column, LineLength(caret_.line));
            // Puts the caret's line at the top of the view, where ScrollToCaret finds it already
            // visible.
            first_ = caret_.line;
            break;
        case Key::Home:
            caret_.column = 0;
            if (ctrl) caret_.line = 0;
            break;
        case Key::End:
            // The line has to be set first, since the column is taken from its length.
            if (ctrl) caret_.line = last;
            caret_.column = LineLength(caret_.line);
            break;
    }
    AfterMove(shift);
}

bool ColorEditModel::OnWheel(int delta, bool shift, bool ctrl, bool hasVerticalBar) {
    if (shift || ctrl || !hasVerticalBar) return false;
    // A delta of 120 is one step; 60 rounds to one, while 59 gives 0 and is left unhandled.
    const long steps = std::lround(delta / 120.0);
    if (steps == 0) return false;
    const int before = first_;
    const int top = std::max(0, GetLineCount() - VisibleLines());
    // Only the direction counts: a delta of 240 moves by five lines, just as 120 does.
    first_ = std::clamp(first_ + (steps > 0 ? -5 : 5), 0, top);
    return first_ != before;
}

// Finds the displayed line and column under a point. With characters 10 wide and x at 25 after the
// margin, lessOne gives column 2, the character pointed at; otherwise 3, the position behind it.
TextPos ColorEditModel::Hit(int x, int y, bool lessOne) const {
    x -= kTextLeft;
    const int line = std::clamp(first_ + std::max(y, 0) / kLineHeight, 0, std::max(GetLineCount() - 1, 0));
    const std::wstring& text = displayed_.Get(line);
    int column = 0;
    while (column < static_cast<int>(text.size()) &&
           measure_(std::wstring_view(text).substr(0, static_cast<size_t>(column) + 1)) <= x)
        ++column;
    // column is now the first index whose prefix (one longer) is wider than x.
    if (!lessOne) column = std::min(column + 1, static_cast<int>(text.size()));
    return {column, line};
}

void ColorEditModel::ButtonDown(int x, int y, bool shift) {
    // down_ remembers where the button went down; with shift the old anchor stays and the
    // selection stretches to the new caret.
    caret_ = down_ = Hit(x, y, true);
    if (!shift) anchor_ = caret_;
}

void ColorEditModel::MouseMove(int x, int y) {
    TextPos p = Hit(x, y, false);
    // Dragging back along the pressed line must take in the character under the pointer: pressed
    // at column 5 and now over character 2, Hit gives 3 and this makes it 2.
    if (p.line == down_.line && p.column <= down_.column && p.column > 0) --p.column;
    caret_ = p;
}

void ColorEditModel::DoubleClick(int x, int y) {
    const TextPos hit = Hit(x, y, false);
    const std::wstring& text = displayed_.Get(hit.line);
    // Hit gives the position behind the clicked character, and both ends spread from there: a
    // click on the "w" of "one two" starts at 6 and selects 4 to 7.
    int start = std::min(hit.column, static_cast<int>(text.size()));
    int end = start;
    while (start > 0 && IsWordChar(text[static_cast<size_t>(start - 1)])) --start;
    while (end < static_cast<int>(text.size()) && IsWordChar(text[static_cast<size_t>(end)])) ++end;
    anchor_ = {start, hit.line};
    caret_ = {end, hit.line};
}

void ColorEditModel::SelectAll() {
    anchor_ = {};
    const int last = std::max(GetLineCount() - 1, 0);
    caret_ = {LineLength(last), last};
    ScrollToCaret();
}

void ColorEditModel::LineUp() {
    if (first_ > 0) --first_;
}

void ColorEditModel::LineDown() {
    // Stops once the last line is in view; the difference is never negative because VisibleLines
    // is capped by the line count.
    if (first_ < GetLineCount() - VisibleLines()) ++first_;
}

void ColorEditModel::PageUp() {
    // Moves by three quarters of the visible lines, rounded down: 7 for 10.
    first_ = std::max(0, first_ - 3 * VisibleLines() / 4);
}

void ColorEditModel::PageDown() {
    first_ = std::min(std::max(0, GetLineCount() - VisibleLines()), first_ + 3 * VisibleLines() / 4);
}

void ColorEditModel::ThumbTo(int position) {
    first_ = std::clamp(position, 0, GetLineCount());
}

bool ColorEditModel::IsSelected(int column, int line) const {
    TextPos a = anchor_, b = caret_;
    // The anchor lies behind the caret after a backward selection, so the ends are first put in
    // text order, line before column.
    if (std::tie(b.line, b.column) < std::tie(a.line, a.column)) std::swap(a, b);
    // The end is exclusive: from column 2 to 5 on one line, 2, 3 and 4 are selected.
    return std::tie(line, column) >= std::tie(a.line, a.column) &&
           std::tie(line, column) < std::tie(b.line, b.column);
}

std::wstring ColorEditModel::SelectedText() const {
    if (!HasSelection()) return {};
    TextPos a = anchor_, b = caret_;
    if (std::tie(b.line, b.column) < std::tie(a.line, a.column)) std::swap(a, b);
    std::wstring out;
    for (int line = a.line; line <= b.line; ++line) {
        const std::wstring& text = displayed_.Get(line);
        // Columns are cut to the line's length, because substr throws when it starts beyond the
        // end.
        const size_t from =
            line == a.line ? static_cast<size_t>(std::min<int>(a.column, static_cast<int>(text.size()))) : 0;
        const size_t to = line == b.line
                              ? static_cast<size_t>(std::min<int>(b.column, static_cast<int>(text.size())))
                              : text.size();
        // Breaks go between displayed lines, so a stored line wrapped into two pieces comes out as
        // two lines.
        if (line > a.line) out += L"\r\n";
        if (to > from) out += text.substr(from, to - from);
    }
    return out;
}

int ColorEditModel::CaretX() const {
    const std::wstring& text = displayed_.Get(caret_.line);
    // The width of the text before the caret plus 9: with characters 10 wide, column 3 gives 39.
    return measure_(
               std::wstring_view(text).substr(0, std::min(static_cast<size_t>(caret_.column), text.size()))) +
           9;
}
