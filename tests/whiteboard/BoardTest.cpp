// The board model with a recording canvas: received record sequences and what the page then draws,
// the mouse tools and the records they send, and the hit tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "BoardStubs.h"
#include "BoardText.h"
#include "base/CodePageInfo.h"

namespace scribvel {
namespace {

using namespace scribvel::test;
namespace fs = std::filesystem;

// Reads the whole file in binary mode, so that no byte is translated as a line ending. A file that
// cannot be opened gives an empty record and no error here; a misspelt name shows up only through
// the expectations that follow.
Bytes Fixture(const std::string& name) {
    std::ifstream in(fs::path(PARLEVO_SOURCE_DIR) / "tests/whiteboard/fixtures" / (name + ".bin"),
                     std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Builds a two-point record as another participant would send it: the key starts 7, 2, while the
// board under test uses 7, 1001. The width stays at the default of ShapeRecord.
Bytes Shape(uint8_t code, Point a, Point b, int32_t object, uint8_t page = 0) {
    ShapeRecord s;
    s.code = code;
    s.page = page;
    s.colour = 0x10;
    s.key = Key{7, 2, object};
    s.points = {a, b};
    return EncodeShape(s);
}

// The view and the codec are declared before the board because it is constructed from them;
// members are destroyed in reverse order, so both outlive it.
class BoardTest : public testing::Test {
protected:
    void SetUp() override {
        // Empties the shared store first, so that each test counts its own records only.
        SentRecords::Take();
        board_.SetSendFunc(&SentRecords::Keep);
        // These two numbers become the first two fields of the key in whatever this board creates,
        // as in Key{7, 1001, object}.
        board_.SetIds(7, 1001);
    }
    // A new canvas on each call makes the result exactly one repaint of the page now shown, with
    // nothing left from an earlier call.
    std::vector<std::string> Drawn() {
        RecordingCanvas canvas;
        board_.DrawPage(canvas);
        return canvas.calls;
    }
    void Receive(const Bytes& r) { board_.OnPacket(r.data(), r.size()); }

    StubView view_;
    StubCodec codec_;
    CPaintBoard board_{view_, codec_};
};

struct Sequence {
    const char* name;
    std::vector<Bytes> records;
    int page;  // shown afterwards
    std::vector<std::string> drawn;
};

TEST_F(BoardTest, ReceivedSequencesAreAppliedInOrder) {
    // For a line the two points only matter by their difference: (40,0) minus (10,10) is (30,-10),
    // which takes 100,200-50,20 to 130,190-80,10.
    ControlRecord moveLine{kMove, 0, Key{7, 1001, 12346}, Point{10, 10}, Point{40, 0}};
    // For a text the first point is the new top-left itself, and the second has no effect on the
    // result: the text lands at 300,400, not shifted by a difference.
    ControlRecord moveText{kMove, 0, Key{7, 1001, 23}, Point{300, 400}, Point{5, 5}};
    ControlRecord delLine{kDelete, 0, Key{7, 1001, 12346}, Point{}, Point{}};
    ControlRecord delNone{kDelete, 0, Key{7, 1001, 0}, Point{}, Point{}};
    const std::vector<Sequence> rows{
        {"shapes draw on their own page only",
         {Fixture("line"), Fixture("ellipse"), Fixture("filled-rectangle"), Fixture("filled-ellipse")},
         0,
         {"line 100,200-50,20 c=ff00 w=1", "filled-rectangle 400,450-500,500 c=ff00ff w=1",
          "filled-ellipse 0,0-40,20 c=ffff w=1"}},
        {"pencil on page 2",
         {Fixture("pencil"), EncodePaging(kSwitchPage, 2)},
         2,
         {"polyline 10,10 12,15 20,30 21,31 40,41 c=ff w=3"}},
        {"outline rectangle on page 9",
         {Fixture("rectangle"), EncodePaging(kSwitchPage, 9)},
         9,
         {"rectangle 10,10-90,90 c=123456 w=5"}},
        {"a line moves both ends by the difference",
         {Fixture("line"), EncodeControl(moveLine)},
         0,
         {"line 130,190-80,10 c=ff00 w=1"}},
        {"a text moves its top-left to the point",
         {Fixture("text-ansi"), EncodeControl(moveText)},
         0,
         {"text cp=936 set=0 at 300,400 c=0 [plain] [lines]"}},
        {"delete removes by key",
         {Fixture("line"), Fixture("filled-ellipse"), EncodeControl(delLine)},
         0,
         {"filled-ellipse 0,0-40,20 c=ffff w=1"}},
        {"delete with object id 0 does nothing",
         {Fixture("filled-ellipse"), EncodeControl(delNone)},
         0,
         {"filled-ellipse 0,0-40,20 c=ffff w=1"}},
        {"clear empties only its page",
         {Fixture("line"), Fixture("ellipse"), EncodePaging(kClearPage, 1), EncodePaging(kSwitchPage, 1)},
         1,
         {}},
        {"GB2312 text in lines, CR dropped",
         {Fixture("text-gb2312")},
         0,
         {"text cp=936 set=134 at 10,20 c=112233 [白板] [第二行]"}},
        {"Shift-JIS text",
         {Fixture("text-shiftjis"), EncodePaging(kSwitchPage, 3)},
         3,
         {"text cp=932 set=128 at 5,5 c=0 [ホワイトボード]"}},
        {"Big5 text", {Fixture("text-big5")}, 0, {"text cp=950 set=136 at 0,0 c=ff [白板]"}},
        {"a shape of 44 bytes saying 164 is ignored",
         {[] {
             // Only the stated length at offset 12 changes and the record keeps its real 44 bytes.
             // Trusting the stated 164 would mean reading 120 bytes past the end of the buffer, so
             // the board has to compare it with the size it was given.
             Bytes r = Fixture("line");
             r[12] = 164;
             return r;
         }()},
         0,
         {}},
    };
    for (const Sequence& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one board, so each starts from empty pages with page 0 shown. Elements or
        // a page number left by the previous row would otherwise change what this one draws.
        board_.ClearAll();
        if (board_.CurrentPage() != 0) Receive(EncodePaging(kSwitchPage, 0));
        for (const Bytes& r : row.records) Receive(r);
        EXPECT_EQ(board_.CurrentPage(), row.page);
        EXPECT_EQ(Drawn(), row.drawn);
    }
    EXPECT_TRUE(SentRecords::Take().empty()) << "received records are never echoed";
}

// A switch has two sources. One that is received tells the view to select the page and sends
// nothing, since an echo would travel back to the board it came from. One made locally through
// SwitchPage sends a two-byte record, the code '$' and the page number.
TEST_F(BoardTest, AReceivedPageSwitchMovesTheTabWithoutAnEcho) {
    Receive(EncodePaging(kSwitchPage, 0));
    EXPECT_TRUE(view_.pagesSelected.empty()) << "the current page: nothing happens";
    Receive(EncodePaging(kSwitchPage, 5));
    EXPECT_EQ(view_.pagesSelected, std::vector<int>{5});
    EXPECT_TRUE(SentRecords::Take().empty());
    board_.SwitchPage(3);
    const auto sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{'$', 3}));
}

TEST_F(BoardTest, ClearingAPageThatIsNotShownDoesNotRedraw) {
    Receive(Fixture("ellipse"));  // page 1
    // Taken after the ellipse has arrived, so a redraw caused by its arrival is not counted
    // against the clearing. Page 0 is shown throughout.
    const int before = view_.redraws;
    Receive(EncodePaging(kClearPage, 1));
    EXPECT_EQ(view_.redraws, before);
    EXPECT_TRUE(board_.Page(1).empty());
}

TEST_F(BoardTest, TextsAreSentWithTheSystemCharsetAndReadBackInIt) {
    // The expected charset and code page are worked out from this machine's setting, so the test
    // does not depend on the locale it runs under.
    const int system = SystemCodePage();
    LogFont font;
    font.height = 12;
    font.charSet = 1;
    board_.AddText(font, Rect{10, 10, 50, 30}, "白板", 0x0000FF, Point{100, 200});
    auto sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& r = sent[0];
    ASSERT_TRUE(CheckRecord(r.data(), r.size()));
    const TextRecord t = DecodeText(r.data(), r.size());
    EXPECT_EQ(t.font.charSet, CharsetToSend(1, system));
    // The scroll position (100,200) is added to both corners: 10+100 and 10+200 give 110,210, and
    // 50+100 and 30+200 give 150,230.
    EXPECT_EQ(t.rect, (Rect{110, 210, 150, 230})) << "moved into board coordinates";
    // What is sent holds 97 fixed bytes and then just the text, while the element kept on the page
    // has the full kTextElementSize. Code that handles text records therefore has to accept both
    // lengths.
    EXPECT_EQ(r.size(), 97 + t.text.size());
    EXPECT_EQ(ToUtf8(t.text, CodePageOfCharset(t.font.charSet, system)), "白板");
    EXPECT_EQ(board_.Page(0).back().record.size(), kTextElementSize) << "the maker keeps the full record";
    EXPECT_EQ(Drawn().size(), 1u);
    // Each system code page picks its own charset; others stay.
    EXPECT_EQ(CharsetToSend(0, 932), 128);
    // Charsets 0 and 1 both give way to the one of the system code page. With 949 a 0 stays 0, and
    // 161 is a definite choice that is kept even on a 936 system.
    EXPECT_EQ(CharsetToSend(1, 936), 134);
    EXPECT_EQ(CharsetToSend(0, 950), 136);
    EXPECT_EQ(CharsetToSend(0, 949), 0);
    EXPECT_EQ(CharsetToSend(161, 936), 161);
}

// Mouse drags: window points with scroll (5, 7).
class MouseTest : public BoardTest {
protected:
    // Plays one complete gesture with the same scroll position throughout. The release point is
    // given separately, so a test can let go somewhere the pointer was never reported to be.
    void Drag(int tool, Point from, const std::vector<Point>& moves, Point to) {
        board_.MouseDown(from, scroll_, tool, 0x0000FF, 2);
        for (Point p : moves) board_.MouseMove(p, scroll_);
        board_.MouseUp(to, scroll_);
    }
    // Point i lies at (10+i, 10+2i), so the points are all distinct and a test can work out where
    // a given one is.
    std::vector<Point> Moves(int n) {
        std::vector<Point> v;
        for (int i = 1; i <= n; ++i) v.push_back(Point{10 + i, 10 + 2 * i});
        return v;
    }
    Point scroll_{5, 7};
};

TEST_F(MouseTest, PencilStrokesAreCutIntoPartsOfAtMost20Points) {
    struct Row {
        int moves;
        std::vector<int> counts;
    };
    // Neighbouring parts share a point. Fifty moves with the press and the release make 52 points,
    // and the parts of 20, 20 and 14 hold 54 because the two points at the cuts are stored twice.
    for (const Row& row : std::vector<Row>{{1, {3}}, {18, {19}}, {19, {20, 2}}, {50, {20, 20, 14}}}) {
        SCOPED_TRACE(row.moves);
        board_.ClearAll();
        // Read before the drag to learn the id the stroke will get. The parts share that one id,
        // which is what ties them together for picking and deleting, and the counter moves on by
        // one however many parts there are.
        const int32_t object = board_.NextObjectId();
        Drag(kPencil, Point{10, 10}, Moves(row.moves), Point{500, 500});
        const auto sent = SentRecords::Take();
        ASSERT_EQ(sent.size(), row.counts.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            ASSERT_TRUE(CheckRecord(sent[i].data(), sent[i].size()));
            const ShapeRecord s = DecodeShape(sent[i].data());
            EXPECT_EQ(s.points.size(), static_cast<size_t>(row.counts[i]));
            EXPECT_EQ(s.key, (Key{7, 1001, object}));
            // The press at window (10,10) with scroll (5,7) is board point (15,17). Repeating the
            // last point of the previous part leaves no gap in the stroke, though each part is
            // drawn as its own polyline.
            const Point first = i == 0 ? Point{15, 17} : DecodeShape(sent[i - 1].data()).points.back();
            EXPECT_EQ(s.points[0], first) << "each part starts where the last ended, in board coordinates";
        }
        EXPECT_EQ(board_.NextObjectId(), object + 1);
        EXPECT_EQ(board_.Page(0).size(), row.counts.size());
    }
    // Deleting any part of a stroke deletes all of it, and says so once.
    board_.MouseDown(Point{10 + 25, 10 + 50}, scroll_, CPaintBoard::kDeleteTool, 0, 1);
    board_.MouseUp(Point{10 + 25, 10 + 50}, scroll_);
    // The 50-move stroke of the last row is still on the page. Point 25 is window (35,60) and
    // belongs to its second part, yet the one press removes all three elements.
    EXPECT_TRUE(board_.Page(0).empty());
    const auto deleted = SentRecords::Take();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0][0], kDelete);
    // The record carries the pressed point in board coordinates: 35+5 and 60+7.
    EXPECT_EQ(DecodeControl(deleted[0].data()).p0, (Point{40, 67}));
}

TEST_F(MouseTest, ReleasingWherePressedMakesNothing) {
    const int32_t object = board_.NextObjectId();
    // Only press and release are compared. The pointer goes to (60,60) in between, so even a
    // pencil that has already gathered a point has to drop its stroke, and no object id may be
    // used up.
    for (int tool : {kPencil, kLine, kEllipse, kRectangle, kFilledEllipse, kFilledRectangle})
        Drag(tool, Point{30, 30}, {Point{60, 60}}, Point{30, 30});
    EXPECT_TRUE(SentRecords::Take().empty());
    EXPECT_EQ(board_.NextObjectId(), object);
    EXPECT_TRUE(board_.Page(0).empty());
}

TEST_F(MouseTest, ShapesAreSentAtReleaseInBoardCoordinatesAsDrawn) {
    Drag(kRectangle, Point{100, 80}, {Point{20, 20}}, Point{10, 5});
    auto sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 44u);
    const ShapeRecord s = DecodeShape(sent[0].data());
    // The press comes first and the release second, without sorting, although this drag runs up
    // and to the left: 100+5 and 80+7, then 10+5 and 5+7. Drawing and hit testing have to cope
    // with corners in any order. The move to (20,20) leaves no trace.
    EXPECT_EQ(s.points[0], (Point{105, 87}));
    EXPECT_EQ(s.points[1], (Point{15, 12}));
    EXPECT_EQ(s.colour, 0x0000FFu);
    EXPECT_EQ(s.width, 2);
    // Mouse input without the capture is ignored.
    board_.MouseMove(Point{1, 1}, scroll_);
    board_.MouseUp(Point{2, 2}, scroll_);
    EXPECT_TRUE(SentRecords::Take().empty());
}

TEST_F(MouseTest, SelectDragsMoveLiveAndSendOneMove) {
    // With scroll (5,7) the press below at window (145,93) falls on board point (150,100), the
    // middle of this line.
    Receive(Shape(kLine, Point{100, 100}, Point{200, 100}, 5));
    Receive(Fixture("text-ansi"));  // rect 0,0-60,24
    // A line: (x0, y0) and (x1, y1) are the window points.
    Drag(CPaintBoard::kSelectTool, Point{145, 93}, {Point{150, 100}, Point{165, 113}}, Point{165, 113});
    auto sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 1u);
    ControlRecord m = DecodeControl(sent[0].data());
    EXPECT_EQ(m.code, kMove);
    // The move names the key of whoever made the line, not the ids of this board, so other boards
    // can find the element.
    EXPECT_EQ(m.key, (Key{7, 2, 5}));
    EXPECT_EQ(m.p0, (Point{145, 93}));
    EXPECT_EQ(m.p1, (Point{165, 113}));
    // Moved by (165-145, 113-93), that is (20,20). The record holds window points, but the scroll
    // cancels out in the difference, so a receiver with another scroll position gets the same
    // result.
    EXPECT_EQ(board_.Page(0)[0].Points()[0], (Point{120, 120}));
    // A text: (x0, y0) is its new top-left in board coordinates.
    Drag(CPaintBoard::kSelectTool, Point{0, 0}, {Point{10, 20}}, Point{10, 20});
    // The press at window (0,0) is board (5,7), inside the text's rectangle. The text started at
    // 0,0 and moved by (10,20), so its new top-left happens to equal the release point.
    sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 1u);
    m = DecodeControl(sent[0].data());
    EXPECT_EQ(m.p0, (Point{10, 20}));
    EXPECT_EQ(board_.Page(0)[1].Box(), (Rect{10, 20, 70, 44}));
    // Nothing selected: a move of object 0, which changes nothing when received.
    Drag(CPaintBoard::kSelectTool, Point{900, 900}, {Point{950, 950}}, Point{950, 950});
    sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DecodeControl(sent[0].data()).key.object, 0);
    // The record is fed back into the same board, so the comparison covers both a line and a text
    // that a careless match on object 0 could move.
    const auto before = Drawn();
    Receive(sent[0]);
    EXPECT_EQ(Drawn(), before);
    // The delete tool on an empty spot sends nothing.
    Drag(CPaintBoard::kDeleteTool, Point{1500, 1500}, {}, Point{1501, 1500});
    EXPECT_TRUE(SentRecords::Take().empty());
}

TEST_F(MouseTest, TheDragInProgressIsDrawnAsFeedback) {
    board_.MouseDown(Point{10, 10}, scroll_, kEllipse, 0x00FF00, 3);
    board_.MouseMove(Point{50, 40}, scroll_);
    RecordingCanvas canvas;
    board_.DrawFeedback(canvas, scroll_);
    // The outline is drawn with width 1 although the tool was given 3, and in board coordinates:
    // 10+5, 10+7 to 50+5, 40+7.
    EXPECT_EQ(canvas.calls, std::vector<std::string>{"ellipse 15,17-55,47 c=ff00 w=1"});
    board_.MouseUp(Point{50, 40}, scroll_);
    canvas.calls.clear();
    board_.DrawFeedback(canvas, scroll_);
    EXPECT_TRUE(canvas.calls.empty());
}

// The element is held in its encoded form, so each row also tests that the hit test reads
// coordinates correctly from a record.
struct Hit {
    const char* what;
    Bytes element;
    Point at;
    bool hit;
};

// The rows pin the limits of each rule. A line is hit 3 away but not 4, and it counts as endless,
// so (260,102) hits one that stops at x 200. An outline needs a point near its edge, while a
// filled shape takes its inside. Rectangles of texts and filled shapes include the left and top
// edge but not the right and bottom.
TEST(HitTest, EachKindByItsRule) {
    TextRecord t;
    t.rect = Rect{10, 10, 50, 30};
    t.key = Key{1, 1, 1};
    // A pencil stroke is tested point by point, with a reach of 8 in each direction. (105,5) and
    // (100,8) hit the point at (100,0), but (50,0) misses although the drawn line passes through
    // it.
    ShapeRecord pencil;
    pencil.code = kPencil;
    pencil.points = {Point{0, 0}, Point{100, 0}};
    // A shape too narrow for an outline test is reduced to its middle line. The ellipse from x 100
    // to 106 becomes the vertical x 103, so x 110 misses; the rectangle from y 50 to 58 becomes
    // the horizontal y 54, so y 56 hits.
    const std::vector<Hit> rows{
        {"line right to left, near its middle", Shape(kLine, {200, 100}, {100, 100}, 1), {150, 103}, true},
        {"line, on its extension", Shape(kLine, {200, 100}, {100, 100}, 1), {260, 102}, true},
        {"line, 4 away", Shape(kLine, {200, 100}, {100, 100}, 1), {150, 104}, false},
        {"zero-length line, near the point", Shape(kLine, {50, 50}, {50, 50}, 1), {52, 52}, true},
        {"zero-length line, away", Shape(kLine, {50, 50}, {50, 50}, 1), {55, 50}, false},
        {"rectangle bottom-left to top-right, outline",
         Shape(kRectangle, {100, 200}, {200, 100}, 1),
         {102, 150},
         true},
        {"rectangle, middle", Shape(kRectangle, {100, 200}, {200, 100}, 1), {150, 150}, false},
        {"filled rectangle, middle", Shape(kFilledRectangle, {100, 200}, {200, 100}, 1), {150, 150}, true},
        {"filled rectangle, right edge excluded",
         Shape(kFilledRectangle, {100, 200}, {200, 100}, 1),
         {200, 150},
         false},
        {"ellipse, on its outline", Shape(kEllipse, {0, 0}, {200, 100}, 1), {100, 2}, true},
        {"ellipse, centre", Shape(kEllipse, {0, 0}, {200, 100}, 1), {100, 50}, false},
        {"ellipse, corner outside", Shape(kEllipse, {0, 0}, {200, 100}, 1), {3, 3}, false},
        {"filled ellipse, centre", Shape(kFilledEllipse, {0, 0}, {200, 100}, 1), {100, 50}, true},
        {"filled ellipse of no size", Shape(kFilledEllipse, {5, 5}, {5, 5}, 1), {5, 5}, false},
        {"thin ellipse taken as its vertical middle",
         Shape(kEllipse, {100, 0}, {106, 300}, 1),
         {103, 150},
         true},
        {"thin ellipse, beside it", Shape(kEllipse, {100, 0}, {106, 300}, 1), {110, 150}, false},
        {"flat rectangle taken as its horizontal middle",
         Shape(kRectangle, {0, 50}, {300, 58}, 1),
         {150, 56},
         true},
        {"rectangle of no size", Shape(kRectangle, {7, 7}, {7, 7}, 1), {8, 8}, true},
        {"pencil point within 8", EncodeShape(pencil), {105, 5}, true},
        {"pencil point at 8", EncodeShape(pencil), {100, 8}, true},
        {"pencil point 9 away", EncodeShape(pencil), {100, 9}, false},
        {"pencil between its points", EncodeShape(pencil), {50, 0}, false},
        {"text, top-left inclusive", EncodeText(t), {10, 10}, true},
        {"text, bottom-right exclusive", EncodeText(t), {50, 30}, false},
    };
    for (const Hit& row : rows) {
        SCOPED_TRACE(row.what);
        BoardElement e;
        e.record = row.element;
        EXPECT_EQ(HitElement(e, row.at), row.hit);
    }
}

TEST(HitTest, PickingAPencilPartSelectsItsWholeStroke) {
    std::vector<BoardElement> page(1);
    // An unrelated element comes first, so that the position of the stroke on the page differs
    // from 0.
    page[0].record = Shape(kLine, {0, 0}, {1, 1}, 9);
    ShapeRecord part;
    part.code = kPencil;
    part.key = Key{1, 1, 4};
    for (int k = 0; k < 3; ++k) {
        part.points.clear();
        const int n = k < 2 ? 20 : 5;
        // Each part begins on the last point of the one before: the indices run 0 to 19, 19 to 38
        // and 38 to 42. The y value differs by part, which shows in the rectangle which parts were
        // included.
        for (int i = 0; i < n; ++i) part.points.push_back(Point{100 + 10 * (k * 19 + i), 200 + k});
        page.emplace_back();
        page.back().record = EncodeShape(part);
    }
    const Selection s = PickAt(page, Point{100 + 10 * 25, 201});
    // The picked point has index 25 and lies in the second part, which is element 2. The position
    // is nevertheless 1, the first element of the stroke, and the count covers all three parts.
    EXPECT_EQ(s.position, 1u);
    EXPECT_EQ(s.found, 3);
    EXPECT_EQ(s.key, (Key{1, 1, 4}));
    // The rectangle encloses the whole stroke with a margin: the left edge 88 comes from x 100 in
    // the first part and the right edge 532 from x 520 in the third.
    EXPECT_EQ(s.rect, (Rect{88, 188, 100 + 10 * 42 + 12, 202 + 13}));
    const Selection none = PickAt(page, Point{1900, 100});  // off the line and its extension
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.key, Key{});
}

}  // namespace
}  // namespace scribvel
