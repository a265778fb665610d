// The whiteboard's handling of received records: the input is a run of records, each a 16-bit
// little-endian length and that many bytes, applied in order to one board, whose pages are then drawn
// (texts converted from their code pages) and hit-tested.
#include <cstddef>
#include <cstdint>

#include "PaintBoard.h"

namespace {

using namespace scribvel;

class NullView final : public BoardView {
public:
    Point ScrollPosition() const override { return {}; }
    void Redraw() override {}
    void PageSelected(int) override {}
};

class Size final : public BoardPicture {
public:
    Size(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }

private:
    int w_, h_;
};

class HeaderCodec final : public PictureCodec {
public:
    std::shared_ptr<BoardPicture> DecodeJpeg(const std::vector<uint8_t>& data) override {
        int w = 0, h = 0;
        return JpegDimensions(data, &w, &h) ? std::make_shared<Size>(w, h) : nullptr;
    }
    std::vector<uint8_t> EncodeJpeg(const BoardPicture&) override { return {}; }
};

class NullCanvas final : public BoardCanvas {
public:
    void Polyline(const std::vector<Point>&, uint32_t, int) override {}
    void Line(Point, Point, uint32_t, int) override {}
    void Ellipse(const Rect&, uint32_t, int, bool) override {}
    void Rectangle(const Rect&, uint32_t, int, bool) override {}
    void Text(const LogFont&, int, const std::vector<std::string>&, Point, uint32_t) override {}
    void Picture(const BoardPicture&, const Rect&) override {}
    void DottedFrame(const Rect&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullView view;
    HeaderCodec codec;
    CPaintBoard board(view, codec);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        board.OnPacket(data + at + 2, n);
        at += 2 + n;
    }
    NullCanvas canvas;
    for (int page = 0; page < kPageCount; ++page) {
        for (const BoardElement& e : board.Page(page)) {
            board.DrawElement(canvas, e);
            HitElement(e, Point{100, 100});
        }
        PickAt(board.Page(page), Point{10, 10});
    }
    board.DrawPage(canvas);
    return 0;
}
