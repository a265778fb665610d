// bench-bareframe: the baseline of the start-up benchmark. A bare wxWidgets program that shows one frame
// and writes "shown" to the file named by its argument, then ends.
#include <wx/app.h>
#include <wx/frame.h>

#include <fstream>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        if (argc < 2) return false;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(820, 580));
        frame->Show();
        std::ofstream(argv[1].utf8_string()) << "shown\n";
        CallAfter([frame] { frame->Destroy(); });
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
