// The self-drawn text box's model: newest line first, wrapping at word boundaries, text splitting,
// keys, the wheel, scrolling to the caret and the copied text. Every character is 8 pixels wide.
#include <gtest/gtest.h>

#include "controls/ColorEditModel.h"

namespace {

struct Box : ::testing::Test {
    // The model gets its text measure as a function, so these tests need no window or font and
    // every expected width can be worked out by hand.
    ColorEditModel m{[](std::wstring_view t) { return static_cast<int>(t.size()) * 8; }};
    void SetUp() override { m.SetClientSize(400, 160); }  // 10 lines of 16 pixels
};

TEST_F(Box, NewestLineIsOnTop) {
    for (const wchar_t* line : {L"A", L"B", L"C"}) m.AddLineW(line);
    ASSERT_EQ(m.GetLineCount(), 3);
    EXPECT_EQ(m.Displayed().Get(0), L"C");
    EXPECT_EQ(m.Displayed().Get(2), L"A");
    // Positions outside the list give an empty string, so callers may ask for a line before the
    // first or after the last.
    EXPECT_EQ(m.Displayed().Get(-1), L"");
    EXPECT_EQ(m.Displayed().Get(3), L"");
}

TEST_F(Box, WrapsAfterASpaceAndInsideALongWord) {
    m.SetClientSize(200, 160);  // 25 characters are as wide as the box
    std::wstring sentence;
    while (sentence.size() < 200) sentence += L"the quick brown fox jumps over a lazy dog ";
    sentence.resize(200);
    m.AddLineW(sentence);
    std::wstring joined;
    for (int i = 0; i < m.GetLineCount(); ++i) {
        const std::wstring& line = m.Displayed().Get(i);
        // A line stays narrower than the box and never exactly fills it, so it holds at most 24
        // characters: 24 * 8 = 192, while 25 * 8 = 200.
        EXPECT_LT(static_cast<int>(line.size()) * 8, 200);
        if (i + 1 < m.GetLineCount()) {
            // The space at which a line is broken stays at the end of the upper line. That is why
            // joining the lines gives the sentence back unchanged.
            EXPECT_EQ(line.back(), L' ')
                << "line " << i << " \"" << std::string(line.begin(), line.end()) << "\"";
        }
        joined += line;
    }
    EXPECT_EQ(joined, sentence);

    m.SetText(std::wstring(30, L'x'));
    ASSERT_EQ(m.GetLineCount(), 2);
    EXPECT_EQ(m.Displayed().Get(0).size(), 22u) << "26 - 4: a long word breaks inside";
    EXPECT_EQ(m.Displayed().Get(1).size(), 8u);
}

TEST_F(Box, SetTextSplitsLinesDropsReturnsAndExpandsTabs) {
    // The return goes and the line feed splits; the tab becomes four spaces wherever it stands in
    // the line.
    m.SetText(L"first\r\nsec\tond");
    ASSERT_EQ(m.GetLineCount(), 2);
    EXPECT_EQ(m.Displayed().Get(0), L"first");
    EXPECT_EQ(m.Displayed().Get(1), L"sec    ond");
    m.SetText(L"one\n\n");
    EXPECT_EQ(m.GetLineCount(), 2) << "an empty middle line stays; no empty last line is added";
}

TEST_F(Box, KeysMoveTheCaretAndShiftExtendsTheSelection) {
    m.OnKey(ColorEditModel::Key::PageDown, false, false);
    EXPECT_EQ(m.Caret(), TextPos{});
    EXPECT_EQ(m.FirstVisible(), 0) << "nothing moves in an empty box";

    m.SetText(L"alpha beta\ngamma");
    m.OnKey(ColorEditModel::Key::End, false, false);
    EXPECT_EQ(m.Caret(), (TextPos{10, 0}));
    m.OnKey(ColorEditModel::Key::Right, false, false);
    EXPECT_EQ(m.Caret(), (TextPos{0, 1})) << "from the end of a line to the next";
    m.OnKey(ColorEditModel::Key::Left, false, false);
    EXPECT_EQ(m.Caret(), (TextPos{10, 0}));
    m.OnKey(ColorEditModel::Key::Left, true, true);
    EXPECT_EQ(m.Caret(), (TextPos{6, 0})) << "Ctrl+Left stops at the word's start";
    EXPECT_EQ(m.SelectedText(), L"beta");
    // Shift keeps the anchor where the first selection began, at (10, 0), the end of the first
    // line. The selection therefore flips from the text before the anchor to the text after it:
    // the line break, copied as "\r\n", and then "gamma".
    m.OnKey(ColorEditModel::Key::Down, true, false);
    EXPECT_EQ(m.Caret(), (TextPos{5, 1})) << "column limited to the shorter line";
    EXPECT_EQ(m.SelectedText(), L"\r\ngamma");
    m.OnKey(ColorEditModel::Key::Home, false, true);
    EXPECT_FALSE(m.HasSelection());
    EXPECT_EQ(m.SelectedText(), L"") << "no selection, nothing to copy";
    m.SelectAll();
    EXPECT_EQ(m.SelectedText(), L"alpha beta\r\ngamma");
}

TEST_F(Box, ViewFollowsTheCaretAndTheWheelScrollsFiveLines) {
    for (int i = 0; i < 30; ++i) m.AddLineW(L"line");
    ASSERT_EQ(m.VisibleLines(), 10);
    for (int i = 0; i < 12; ++i) m.OnKey(ColorEditModel::Key::Down, false, false);
    EXPECT_EQ(m.FirstVisible(), 3) << "the caret line becomes the last visible one";
    m.OnKey(ColorEditModel::Key::Home, false, true);
    EXPECT_EQ(m.FirstVisible(), 0);

    struct Case {
        int delta;
        bool shift;
        bool bar;
        int first;
    };
    // The cases run in order on one model, each from the view the one before it left. A delta of
    // -59 moves nothing and -60 a whole step, and a large delta still gives a single step of five.
    // The view stops at 30 - 10 = 20, and with shift held or no scroll bar it stays put.
    const Case cases[] = {{-120, false, true, 5},   {-59, false, true, 5},   {-60, false, true, 10},
                          {-1200, false, true, 15}, {-120, false, true, 20}, {-120, false, true, 20},
                          {120, true, true, 20},    {120, false, false, 20}, {360, false, true, 15}};
    for (const Case& c : cases) {
        m.OnWheel(c.delta, c.shift, false, c.bar);
        EXPECT_EQ(m.FirstVisible(), c.first) << c.delta;
    }
    m.PageDown();
    EXPECT_EQ(m.FirstVisible(), 20) << "never past count - V";
    // Paging back takes 7 lines off, 20 to 13, although 10 are visible, so some lines of the old
    // page remain in view.
    m.PageUp();
    EXPECT_EQ(m.FirstVisible(), 13);
}

TEST_F(Box, MouseSelectsAndDoubleClickTakesAWord) {
    m.SetText(L"hello wide world");
    // x is taken 10 pixels left: 10 + 6 * 8 + 3 lies inside 'w'.
    m.ButtonDown(10 + 6 * 8 + 3, 2, false);
    EXPECT_EQ(m.Caret(), (TextPos{6, 0}));
    // The drag ends inside character 10, the space after "wide". The character under the pointer
    // is taken in, so the selection runs from 6 up to, but not including, 11.
    m.MouseMove(10 + 10 * 8 + 3, 2);
    EXPECT_EQ(m.SelectedText(), L"wide ");
    m.DoubleClick(10 + 12 * 8 + 3, 20);
    EXPECT_EQ(m.SelectedText(), L"world") << "a click below the last line hits the last line";
}

}  // namespace
