// The board's mouse handling: shapes drawn with a drag, the select tool's live move and the delete tool.
#include <algorithm>

#include "PaintBoard.h"

namespace scribvel {

namespace {

// Used with the scroll position as d, this turns a window point into a board point: (10, 20) with
// scroll (0, 300) becomes (10, 320).
Point Plus(Point p, Point d) {
    return Point{AddWrap(p.x, d.x), AddWrap(p.y, d.y)};
}

// The range test relies on the shape codes being consecutive. MouseDown also copies the tool
// number straight into the record's code.
bool IsShapeTool(int tool) {
    return tool >= kPencil && tool <= kFilledRectangle;
}

}  // namespace

// Encodes drawing_ as it stands, so callers must first shift its points from window to board
// coordinates.
Bytes CPaintBoard::DrawingRecord() const {
    return EncodeShape(drawing_);
}

void CPaintBoard::MouseDown(Point at, Point scroll, int tool, uint32_t colour, int width) {
    if (!IsShapeTool(tool) && tool != kSelectTool && tool != kDeleteTool) return;
    tool_ = tool;
    drawing_ = ShapeRecord{};
    // Select and delete make no shape record; kLine merely fills the field for them.
    drawing_.code = static_cast<uint8_t>(IsShapeTool(tool) ? tool : kLine);
    drawing_.page = static_cast<uint8_t>(page_);
    drawing_.colour = colour;
    drawing_.width = static_cast<uint8_t>(std::clamp(width, 1, 255));
    // The counter is only read here. All parts of a long pencil stroke carry this one key, and
    // MouseUp advances the counter after storing the shape.
    drawing_.key = Key{meeting_, user_, nextObject_};
    dragStart_ = last_ = at;
    selection_ = Selection{};
    if (tool == kPencil) {
        drawing_.points = {at};
    } else if (IsShapeTool(tool)) {
        drawing_.points = {at, at};
    } else if (tool == kSelectTool) {
        selection_ = PickAt(pages_[page_], Plus(at, scroll));
        // The frame is kept in window coordinates like the other drag points; DrawFeedback adds
        // the scroll back. Negating in 64 bits avoids overflow at the lowest int.
        selection_.rect = Rect{AddWrap(selection_.rect.left, -int64_t{scroll.x}),
                               AddWrap(selection_.rect.top, -int64_t{scroll.y}),
                               AddWrap(selection_.rect.right, -int64_t{scroll.x}),
                               AddWrap(selection_.rect.bottom, -int64_t{scroll.y})};
        if (selection_.key.object != 0) view_.Redraw();
    } else {
        const Point board = Plus(at, scroll);
        const Selection pick = PickAt(pages_[page_], board);
        // The deletion happens on the press, and a record goes out only if an element was really
        // removed.
        if (DeleteElement(pick.page, pick.key))
            Send(EncodeControl(ControlRecord{kDelete, pick.page, pick.key, board, board}));
    }
    captured_ = true;
}

void CPaintBoard::MouseMove(Point at, Point scroll) {
    if (!captured_) return;
    if (tool_ == kPencil) {
        drawing_.points.push_back(at);
        if (drawing_.points.size() == static_cast<size_t>(kPencilPoints)) {
            // A full part is shifted, stored and sent while the drag goes on, so no record exceeds
            // kPencilPoints. The next part starts again in window coordinates.
            for (Point& p : drawing_.points) p = Plus(p, scroll);
            const Bytes record = DrawingRecord();
            StoreShape(record);
            Send(record);
            drawing_.points = {at};  // the joining point belongs to both parts
        }
        view_.Redraw();
    } else if (IsShapeTool(tool_)) {
        drawing_.points[1] = at;
        view_.Redraw();
    } else if (tool_ == kSelectTool && selection_.key.object != 0) {
        // Each step applies only the distance since the last event and sends nothing. From (10,
        // 10) to (13, 8), the frame shifts by 3 and -2.
        MoveElement(selection_.page, selection_.key, last_, at, false);
        const int64_t dx = int64_t{at.x} - last_.x, dy = int64_t{at.y} - last_.y;
        selection_.rect = Rect{AddWrap(selection_.rect.left, dx), AddWrap(selection_.rect.top, dy),
                               AddWrap(selection_.rect.right, dx), AddWrap(selection_.rect.bottom, dy)};
        view_.Redraw();
    }
    // Must come last, because the select step above measures from the old value.
    last_ = at;
}

void CPaintBoard::MouseUp(Point at, Point scroll) {
    if (!captured_) return;
    captured_ = false;
    if (at == dragStart_) {  // released where pressed: nothing is made
        view_.Redraw();
        return;
    }
    if (tool_ == kPencil) {
        drawing_.points.push_back(at);
        // Drops the release point if it would fill the part, so the closing record is shorter than
        // the full ones from MouseMove.
        if (drawing_.points.size() == static_cast<size_t>(kPencilPoints)) drawing_.points.pop_back();
        for (Point& p : drawing_.points) p = Plus(p, scroll);
    } else if (IsShapeTool(tool_)) {
        drawing_.points[1] = at;
        for (Point& p : drawing_.points) p = Plus(p, scroll);
    } else if (tool_ == kSelectTool && !(last_ == dragStart_)) {
        // One record covers the whole drag. It ends at last_, as far as MouseMove has shifted the
        // element. For text and pictures p0 is instead the frame's top-left after the drag, in
        // board coordinates.
        ControlRecord move{kMove, selection_.page, selection_.key, dragStart_, last_};
        if (selection_.code == kText || selection_.code == kPicture)
            move.p0 = Plus(Point{selection_.rect.left, selection_.rect.top}, scroll);
        Send(EncodeControl(move));
    }
    if (IsShapeTool(tool_)) {
        const Bytes record = DrawingRecord();
        StoreShape(record);
        Send(record);
        ++nextObject_;
    }
    view_.Redraw();
}

void CPaintBoard::DrawFeedback(BoardCanvas& canvas, Point scroll) const {
    if (!captured_) return;
    auto board = [&](Point p) { return Plus(p, scroll); };
    if (tool_ == kPencil) {
        std::vector<Point> points;
        for (Point p : drawing_.points) points.push_back(board(p));
        // Finished parts are already on the page, so only the current one is drawn, once it has
        // two points.
        if (points.size() >= 2) canvas.Polyline(points, drawing_.colour, drawing_.width);
    } else if (IsShapeTool(tool_)) {
        const Point a = board(drawing_.points[0]), b = board(drawing_.points[1]);
        // Sorts the corners, since a drag may run up or left: (50, 40) to (10, 60) gives 10, 40,
        // 50, 60.
        const Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (tool_ == kLine)
            canvas.Line(a, b, drawing_.colour, 1);
        else if (tool_ == kEllipse || tool_ == kFilledEllipse)
            canvas.Ellipse(r, drawing_.colour, 1, false);
        else
            canvas.Rectangle(r, drawing_.colour, 1, false);
    } else if (tool_ == kSelectTool && selection_.key.object != 0) {
        const Rect& s = selection_.rect;
        const Point a = board(Point{s.left, s.top}), b = board(Point{s.right, s.bottom});
        canvas.DottedFrame(
            Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
}

}  // namespace scribvel
