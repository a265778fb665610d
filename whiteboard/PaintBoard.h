#pragma once
// CPaintBoard: the whiteboard's model. Ten pages of elements kept in wire form; every local action makes
// a record, stores it and sends it; every received record is checked and applied to the same pages. It
// also turns the view's mouse input into shapes, selections, moves and deletions. UI thread only, but for
// Send, which the picture senders call too.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BoardCanvas.h"
#include "BoardElement.h"
#include "HitTest.h"
#include "PictureAssembly.h"
#include "PictureSender.h"

namespace scribvel {

// What the board needs of the view it draws into.
class BoardView {
public:
    virtual ~BoardView() = default;
    virtual Point ScrollPosition() const = 0;
    // The whole view repaints (the page, then the board's feedback).
    virtual void Redraw() = 0;
    // A received page switch: the page tab follows without sending anything.
    virtual void PageSelected(int page) = 0;
};

class CPaintBoard {
public:
    using SendFunc = int (*)(const char* record, int len);
    static constexpr int kSelectTool = 32, kDeleteTool = 33;

    // view and codec outlive the board.
    CPaintBoard(BoardView& view, PictureCodec& codec);
    ~CPaintBoard();
    CPaintBoard(const CPaintBoard&) = delete;
    CPaintBoard& operator=(const CPaintBoard&) = delete;

    // The ids of every record made from now on; pictures still being sent stop.
    void SetIds(int meeting, int user);
    void SetSendFunc(SendFunc send) { send_.store(send); }
    // The callback's result; 0 without a callback or when it throws. Any thread.
    int Send(const uint8_t* record, size_t length);
    int Send(const Bytes& record) { return Send(record.data(), record.size()); }

    // Applies one received record; records that fail CheckRecord are dropped.
    void OnPacket(const uint8_t* record, size_t length);

    void SwitchPage(int page);
    void ClearPage(int page);
    void SendClearPage();
    // Empties all ten pages and the partly received pictures; pictures being sent stop. Sends nothing.
    void ClearAll();
    // Copies a shape record (28 + payload bytes) to the end of its page; its length, or 0 for a code
    // that is not a shape.
    size_t StoreShape(const Bytes& shape);
    // A text typed or pasted at rect (window coordinates), UTF-8: stored, drawn and sent.
    void AddText(LogFont font, Rect rect, const std::string& utf8, uint32_t colour, Point scroll);
    bool DeleteElement(int page, const Key& key);
    bool MoveElement(int page, const Key& key, Point p0, Point p1, bool absolute);
    // Draws e when it is on the current page; see the record length rules in the source.
    int DrawElement(BoardCanvas& canvas, const BoardElement& e) const;
    void DrawPage(BoardCanvas& canvas) const;
    // The drag in progress over the page: the pencil part being drawn, the rubber band of a shape, the
    // selection frame; in board coordinates for the given scroll position.
    void DrawFeedback(BoardCanvas& canvas, Point scroll) const;

    // Mouse input in window coordinates. tool: 16 to 21 (shapes), 32 (select) or 33 (delete).
    void MouseDown(Point at, Point scroll, int tool, uint32_t colour, int width);
    void MouseMove(Point at, Point scroll);
    void MouseUp(Point at, Point scroll);
    bool Captured() const { return captured_; }

    // Shows, stores and sends a picture whose top-left is at (window coordinates; none: 0, 0). False
    // when it cannot be encoded.
    bool SendPicture(std::shared_ptr<BoardPicture> picture, Point scroll, std::optional<Point> at);
    void SetPartInterval(std::chrono::milliseconds interval) { partInterval_ = interval; }
    size_t PictureSendersRunning() { return senders_.Running(); }
    const PictureAssembly& Assembly() const { return assembly_; }

    int CurrentPage() const { return page_; }
    const std::vector<BoardElement>& Page(int page) const { return pages_[page]; }
    const Selection& CurrentSelection() const { return selection_; }
    int32_t NextObjectId() const { return nextObject_; }
    // Received records refused by the checks, and pictures that could not be shown.
    size_t Dropped() const { return dropped_; }

private:
    Key NewKey();
    void ReceiveElement(const uint8_t* record, size_t length);
    void ReceivePicturePart(const uint8_t* record, size_t length);
    void ReceivePictureEnd(const uint8_t* record);
    void OnControl(const uint8_t* record);
    void RedrawIfCurrent(int page);
    Bytes DrawingRecord() const;

    BoardView& view_;
    PictureCodec& codec_;
    std::array<std::vector<BoardElement>, kPageCount> pages_;
    PictureAssembly assembly_;
    std::atomic<SendFunc> send_{nullptr};
    int32_t meeting_ = 0, user_ = 0;
    int32_t nextObject_ = 0;
    int page_ = 0;
    size_t dropped_ = 0;

    // The drag: tool, colour, width, key and points (window coordinates), start and last point.
    ShapeRecord drawing_;
    int tool_ = 0;
    Point dragStart_, last_;
    bool captured_ = false;
    Selection selection_;

    std::chrono::milliseconds partInterval_{100};
    PictureSender senders_;
};

}  // namespace scribvel
