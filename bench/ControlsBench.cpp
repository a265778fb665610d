// bench-controls: the program's own text boxes and report list against bare wxWidgets controls doing
// the same work in the same run: 10,000 lines added on top, 5,000 rows of three cells.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

#include "controls/ColorEditWnd.h"
#include "controls/MLListCtrl.h"
#include "controls/TextBox.h"

namespace {

constexpr int kLines = 10000;
constexpr int kRows = 5000;

std::string Line(int i) {
    return "line " + std::to_string(i) + ": a received note of ordinary length";
}

struct Frame {
    Frame() : frame(new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(600, 400))) {
        frame->Show();
    }
    ~Frame() {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxFrame* frame;
};

void BM_TextLines_BareTextCtrl(benchmark::State& state) {
    for (auto _ : state) {
        Frame f;
        auto* ctrl = new wxTextCtrl(f.frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_READONLY);
        for (int i = 0; i < kLines; ++i) {
            ctrl->SetInsertionPoint(0);
            ctrl->WriteText(wxString::FromUTF8(Line(i)) + "\n");
        }
        ctrl->Update();
    }
}

void BM_TextLines_NativeEdit(benchmark::State& state) {
    for (auto _ : state) {
        Frame f;
        CTextBox box(f.frame, wxID_ANY);
        for (int i = 0; i < kLines; ++i) box.AddLine(Line(i));
        box.Window()->Update();
    }
}

void BM_TextLines_ColorEditWnd(benchmark::State& state) {
    for (auto _ : state) {
        Frame f;
        auto* box = new ColorEditWnd(f.frame, wxID_ANY, wxDefaultPosition, wxSize(580, 380));
        for (int i = 0; i < kLines; ++i) box->AddLine(Line(i));
        box->Update();
    }
}

void BM_ListRows_BareListCtrl(benchmark::State& state) {
    for (auto _ : state) {
        Frame f;
        auto* list = new wxListCtrl(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (int c = 0; c < 3; ++c) list->InsertColumn(c, "column", wxLIST_FORMAT_LEFT, 150);
        for (int i = 0; i < kRows; ++i) {
            const long row = list->InsertItem(i, wxString::FromUTF8("user " + std::to_string(i)));
            list->SetItem(row, 1, "meeting room");
            list->SetItem(row, 2, wxString::FromUTF8(std::to_string(i * 7)));
            list->SetItemData(row, i);
        }
        list->Update();
    }
}

void BM_ListRows_MLListCtrl(benchmark::State& state) {
    for (auto _ : state) {
        Frame f;
        auto* list = new CMLListCtrl(f.frame, wxID_ANY);
        for (int c = 0; c < 3; ++c) list->InsertColumn(c, "column", wxLIST_FORMAT_LEFT, 150);
        for (int i = 0; i < kRows; ++i) {
            const long row = list->InsertItem(i, "user " + std::to_string(i), static_cast<uint32_t>(i));
            list->SetItemText(row, 1, "meeting room");
            list->SetItemText(row, 2, std::to_string(i * 7));
        }
        list->Update();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY")) return 0;  // the controls need a display
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {{"BM_TextLines_BareTextCtrl", BM_TextLines_BareTextCtrl},
                                               {"BM_TextLines_NativeEdit", BM_TextLines_NativeEdit},
                                               {"BM_TextLines_ColorEditWnd", BM_TextLines_ColorEditWnd},
                                               {"BM_ListRows_BareListCtrl", BM_ListRows_BareListCtrl},
                                               {"BM_ListRows_MLListCtrl", BM_ListRows_MLListCtrl}};
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    wxEntryCleanup();
    return 0;
}
