#pragma once
// The self-drawn text box without a window: stored and displayed (wrapped) lines, newest first, the
// caret and selection, keys, wheel and scrolling, and the text a copy takes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of wide strings and the length of its longest one.
class StringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::wstring& Get(int index) const;
    void Set(int index, std::wstring text);
    // At the front for index <= 0, else at the end.
    void Insert(std::wstring text, int index, bool update);
    void UpdateLongest();
    int Longest() const { return longest_; }
    void Clear();

private:
    std::vector<std::wstring> items_;
    int longest_ = 0;
};

struct TextPos {
    int column = 0, line = 0;
    bool operator==(const TextPos&) const = default;
};

class ColorEditModel {
public:
    static constexpr int kLineHeight = 16;
    static constexpr int kTextLeft = 10;
    enum class Key { Left, Right, Up, Down, PageUp, PageDown, Home, End };

    // measure gives the width in pixels of a text in the font lines are wrapped with.
    explicit ColorEditModel(std::function<int(std::wstring_view)> measure) : measure_(std::move(measure)) {}

    void SetClientSize(int width, int height);
    void AddLineW(std::wstring_view text);
    // Replaces everything: '\n' ends a line, '\r' is dropped, a tab becomes four spaces.
    void SetText(std::wstring_view text);
    void Clear();
    int GetLineCount() const { return displayed_.Count(); }
    const StringList& Displayed() const { return displayed_; }
    const StringList& Stored() const { return stored_; }

    // Keys move the caret; shift keeps the anchor. Then the view follows the caret.
    void OnKey(Key key, bool shift, bool ctrl);
    // The wheel: true when the first visible line changed.
    bool OnWheel(int delta, bool shift, bool ctrl, bool hasVerticalBar);
    // Mouse, in client coordinates.
    void ButtonDown(int x, int y, bool shift);
    void MouseMove(int x, int y);
    void DoubleClick(int x, int y);
    void SelectAll();

    // The vertical bar's commands.
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void ThumbTo(int position);
    // Whole lines that fit (V), at most the line count.
    int VisibleLines() const;

    int FirstVisible() const { return first_; }
    TextPos Caret() const { return caret_; }
    TextPos Anchor() const { return anchor_; }
    bool HasSelection() const { return !(anchor_ == caret_); }
    // Whether the character at (column, line) is selected.
    bool IsSelected(int column, int line) const;
    // The selection from anchor to caret in text order, lines joined by "\r\n"; empty without one.
    std::wstring SelectedText() const;
    // The caret's x in client coordinates.
    int CaretX() const;

private:
    void Rewrap();
    void WrapInto(std::wstring line, StringList& into) const;
    void ScrollToCaret();
    void AfterMove(bool shift);
    TextPos Hit(int x, int y, bool lessOne) const;
    int LineLength(int line) const { return static_cast<int>(displayed_.Get(line).size()); }

    std::function<int(std::wstring_view)> measure_;
    StringList stored_, displayed_;
    int width_ = 0, height_ = 0;
    int first_ = 0;
    TextPos anchor_, caret_, down_;
};
