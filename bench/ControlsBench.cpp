// bench-controls: the program's own text boxes and report list against bare wxWidgets controls doing
// the same work in the same run: 10,000 lines added on top, 5,000 rows of three cells. The counters
// "*_ratio" are own time over bare time.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "controls/ColorEditWnd.h"
#include "controls/MLListCtrl.h"
#include "controls/NativeEdit.h"

namespace {

constexpr int kLines = 10000;
// With three cells to a row, one pass fills 15,000 cells.
constexpr int kRows = 5000;

std::string Line(int i) {
    return "line " + std::to_string(i) + ": a received note of ordinary length";
}

// Owns a shown top-level window for one pass. Controls created with it as parent are deleted along
// with it.
struct Frame {
    Frame() : frame(new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 400))) {
        frame->Show();
    }
    ~Frame() {
        frame->Destroy();
        // Destroy only queues a top-level window for deletion, which happens in idle time. No main
        // loop runs here, so the idle step is made by hand; otherwise the frames of earlier passes
        // would pile up.
        wxTheApp->ProcessIdle();
    }
    wxFrame* frame;
};

using Clock = std::chrono::steady_clock;

// Seconds one pass of fn takes in a fresh shown frame.
template <typename Fn>
double TimePass(Fn fn) {
    // Built before the clock starts and destroyed after the result is computed, so neither making
    // nor removing the frame is counted.
    Frame f;
    const auto start = Clock::now();
    fn(f.frame);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void TextLinesBare(wxFrame* frame) {
    auto* ctrl =
        new wxTextCtrl(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    for (int i = 0; i < kLines; ++i) {
        // Moves to the start before each write so that new lines go on top, the same job the own
        // boxes are measured on.
        ctrl->SetInsertionPoint(0);
        ctrl->WriteText(wxString::FromUTF8(Line(i)) + "\n");
    }
    // Has pending painting done now, so that its cost falls inside the timed pass.
    ctrl->Update();
}

void TextLinesNativeEdit(wxFrame* frame) {
    // A local object, so its destructor runs before the clock stops, unlike the heap-made
    // ColorEditWnd, which goes with the frame.
    NativeEdit box(frame, wxID_ANY);
    for (int i = 0; i < kLines; ++i) box.AddLine(Line(i));
    box.Window()->Update();
}

void TextLinesColorEdit(wxFrame* frame) {
    auto* box = new ColorEditWnd(frame, wxID_ANY, wxDefaultPosition, wxSize(580, 380));
    for (int i = 0; i < kLines; ++i) box->AddLine(Line(i));
    box->Update();
}

void ListRowsBare(wxFrame* frame) {
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    for (int c = 0; c < 3; ++c) list->InsertColumn(c, "column", wxLIST_FORMAT_LEFT, 150);
    for (int i = 0; i < kRows; ++i) {
        const long row = list->InsertItem(i, wxString::FromUTF8("user " + std::to_string(i)));
        list->SetItem(row, 1, "meeting room");
        list->SetItem(row, 2, wxString::FromUTF8(std::to_string(i * 7)));
        // The own list takes this number as an argument of InsertItem; setting it here keeps the
        // work of the two lists equal.
        list->SetItemData(row, i);
    }
    list->Update();
}

void ListRowsOwn(wxFrame* frame) {
    auto* list = new CMLListCtrl(frame, wxID_ANY);
    for (int c = 0; c < 3; ++c) list->InsertColumn(c, "column", wxLIST_FORMAT_LEFT, 150);
    for (int i = 0; i < kRows; ++i) {
        const long row = list->InsertItem(i, "user " + std::to_string(i), static_cast<uint32_t>(i));
        list->SetItemText(row, 1, "meeting room");
        list->SetItemText(row, 2, std::to_string(i * 7));
    }
    list->Update();
}

// Each iteration times the bare control and the own ones back to back; the counters give the mean times
// and each own control's ratio to the bare one.
void BM_TextLines(benchmark::State& state) {
    double bare = 0, native = 0, color = 0;
    for (auto _ : state) {
        const double b = TimePass(TextLinesBare);
        const double n = TimePass(TextLinesNativeEdit);
        const double c = TimePass(TextLinesColorEdit);
        // The benchmark is registered with manual time, so each iteration must report its own: the
        // three passes together, without the making of the frames.
        state.SetIterationTime(b + n + c);
        bare += b;
        native += n;
        color += c;
    }
    const double runs = static_cast<double>(state.iterations());
    // The sums are in seconds: three iterations with 1.5 in bare give 1.5 / 3 * 1000 = 500 ms.
    state.counters["bare_ms"] = bare / runs * 1000;
    state.counters["native_edit_ms"] = native / runs * 1000;
    state.counters["color_edit_ms"] = color / runs * 1000;
    // Both sums cover the same iterations, so the count cancels out: native 3.0 over bare 1.5
    // gives 2, twice the bare time.
    state.counters["native_edit_ratio"] = native / bare;
    state.counters["color_edit_ratio"] = color / bare;
}

void BM_ListRows(benchmark::State& state) {
    double bare = 0, own = 0;
    for (auto _ : state) {
        const double b = TimePass(ListRowsBare);
        const double o = TimePass(ListRowsOwn);
        state.SetIterationTime(b + o);
        bare += b;
        own += o;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare / runs * 1000;
    state.counters["own_ms"] = own / runs * 1000;
    state.counters["own_ratio"] = own / bare;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before wxWidgets starts, so that the benchmark's own options are taken out of argv
    // first.
    benchmark::Initialize(&argc, argv);
    // Without a display the run ends as a success with nothing measured.
    if (!std::getenv("DISPLAY")) return 0;  // the controls need a display
    // The application object must be set before wxEntryStart, which then uses it; wxWidgets
    // deletes it in the cleanup.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();
    // Three fixed iterations keep the run short, as each one makes three passes of 10,000 lines.
    benchmark::RegisterBenchmark("BM_TextLines", BM_TextLines)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_ListRows", BM_ListRows)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    // Must run between wxEntryStart and wxEntryCleanup, since every pass creates windows.
    benchmark::RunSpecifiedBenchmarks();
    wxEntryCleanup();
    return 0;
}
