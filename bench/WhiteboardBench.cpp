// Whiteboard repaint: a page of 1,000 or 10,000 elements drawn through the board model onto the view's
// 2000 x 2000 off-screen bitmap, against drawing the same shapes straight onto such a bitmap with
// wxWidgets calls (the baseline, measured in the same run). The ratio is the model's cost per repaint.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>

#include <cstdlib>

#include "PaintBoard.h"
#include "WxCanvas.h"

namespace {

using namespace scribvel;

// Lets the board run without a window. Redraw does nothing, so packets arriving during setup paint
// nothing through the view, and the drawing measured is the explicit DrawPage call.
class NoView final : public BoardView {
public:
    Point ScrollPosition() const override { return {}; }
    void Redraw() override {}
    void PageSelected(int) override {}
};

// A mix of lines, rectangles, ellipses, filled shapes and pencil parts spread over the board.
std::vector<Bytes> Shapes(int n) {
    std::vector<Bytes> out;
    for (int i = 0; i < n; ++i) {
        ShapeRecord s;
        // Relies on the six shape codes being consecutive from kPencil on.
        s.code = static_cast<uint8_t>(kPencil + i % 6);
        // The unsigned product wraps modulo 2^32 and the mask keeps 24 bits: element 0 gets 0 and
        // element 1 gets 0x3779B1.
        s.colour = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        s.width = static_cast<uint8_t>(1 + i % 5);
        s.key = Key{1, 2, i + 1};
        // Starting below 1900 keeps every shape on the board: a pencil part extends 76 to the
        // right, so the largest coordinate is 1899 + 76 = 1975.
        const int x = (i * 37) % 1900, y = (i * 91) % 1900;
        if (s.code == kPencil)
            for (int k = 0; k < 20; ++k) s.points.push_back(Point{x + 4 * k, y + (k % 3) * 5});
        else
            s.points = {Point{x, y}, Point{x + 60, y + 40}};
        out.push_back(EncodeShape(s));
    }
    return out;
}

void BM_Repaint_Board(benchmark::State& state) {
    NoView view;
    WxPictureCodec codec;
    CPaintBoard board(view, codec);
    // Packets are taken in before the loop, so only repainting is timed.
    for (const Bytes& r : Shapes(static_cast<int>(state.range(0)))) board.OnPacket(r.data(), r.size());
    wxBitmap surface(kBoardSize, kBoardSize, 24);
    for (auto _ : state) {
        // Both benchmarks set up and clear the surface in each iteration, so this cost is in both
        // figures and the difference comes from the drawing.
        wxMemoryDC dc(surface);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        WxCanvas canvas(dc);
        board.DrawPage(canvas);
    }
}

void BM_Repaint_Direct(benchmark::State& state) {
    std::vector<ShapeRecord> shapes;
    // The shapes pass through the same encoding as the board's packets, and are decoded here so
    // that the baseline loop contains drawing only.
    for (const Bytes& r : Shapes(static_cast<int>(state.range(0)))) shapes.push_back(DecodeShape(r.data()));
    wxBitmap surface(kBoardSize, kBoardSize, 24);
    for (auto _ : state) {
        wxMemoryDC dc(surface);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        for (const ShapeRecord& s : shapes) {
            // Filled shapes get a brush of their own colour and a one-pixel pen; the others use
            // the recorded width and stay hollow.
            const bool filled = s.code == kFilledEllipse || s.code == kFilledRectangle;
            dc.SetPen(wxPen(FromColorRef(s.colour), filled ? 1 : s.width));
            dc.SetBrush(filled ? wxBrush(FromColorRef(s.colour)) : *wxTRANSPARENT_BRUSH);
            // Built from two corners, both of which wxRect counts as inside, so a 60 x 40 offset
            // gives 61 x 41 pixels.
            const wxRect r(wxPoint(s.points[0].x, s.points[0].y),
                           wxPoint(s.points.back().x, s.points.back().y));
            switch (s.code) {
                case kPencil: {
                    std::vector<wxPoint> pts;
                    for (Point p : s.points) pts.emplace_back(p.x, p.y);
                    dc.DrawLines(static_cast<int>(pts.size()), pts.data());
                    break;
                }
                case kLine:
                    dc.DrawLine(s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y);
                    break;
                case kEllipse:
                case kFilledEllipse:
                    dc.DrawEllipse(r);
                    break;
                // Takes both rectangle codes; the brush chosen above decides whether the shape is
                // filled.
                default:
                    dc.DrawRectangle(r);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Returns 0, so a run on a machine without a display counts as a success with no results.
    if (!std::getenv("DISPLAY")) return 0;  // bitmaps need a display
    // The application object must exist before wxEntryStart, which initialises it; wxEntryCleanup
    // deletes it.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();
    // Registered at run time, with the baseline directly before the board at each size. They must
    // run before wxEntryCleanup, since their bitmaps need the toolkit.
    for (int n : {1000, 10000}) {
        benchmark::RegisterBenchmark("BM_Repaint_Direct", BM_Repaint_Direct)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Repaint_Board", BM_Repaint_Board)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    wxEntryCleanup();
    return 0;
}
