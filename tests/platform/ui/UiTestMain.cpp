// main() of the test binaries that need wxWidgets: the UI thread is the main thread; a failed wx
// assertion fails the running test instead of opening a dialog that would hang under Xvfb.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include <cstdio>
#include <cstdlib>

#include "msg/MessageBox.h"
#include "ui/WxPump.h"

namespace {

void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wxWidgets assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("GSETTINGS_BACKEND", "memory", 0);  // GTK dialogs store nothing in the user's settings
    wxSetAssertHandler(FailOnWxAssert);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "wxWidgets could not start (is DISPLAY set?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnWxAssert);
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    plat::ui::InstallWxUiPump();
    plat::ui::InstallWxMessageBoxes();
    int rc = RUN_ALL_TESTS();
    plat::ui::SetMessageBoxPresenter(nullptr);
    plat::ui::UninstallWxUiPump();
    wxEntryCleanup();
    return rc;
}
