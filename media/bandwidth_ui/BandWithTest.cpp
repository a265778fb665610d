/*
 * Runs a bandwidth test on a worker thread and shows its outcome in a small dialog. StartTest puts
 * up the waiting text and launches the worker, which resolves the host, runs the test and posts
 * its completion to the UI thread. There the caller's callback runs first, then a one-shot timer
 * leads to ShowResult, which reads the rates from the shared bandwidth values. The two flags are
 * held by shared pointers so that a late completion can still read them after the dialog is gone.
 */
#include "BandWithTest.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <wx/button.h>
#include <wx/utils.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "FluxClient.h"
#include "base/LangText.h"
#include "msg/MessageRegistry.h"

using plat::ui::IDCANCEL;
using plat::ui::IDOK;

namespace {

using plat::ui::ControlKind;

constexpr char kSection[] = "test_the_bandwidth";

plat::ui::DialogTemplate TestTemplate() {
    return {"Bandwidth test",
            180,
            76,
            {
                {ControlKind::Label, CBandWithTest::kText, "Testing the bandwidth...", 10, 10, 160, 36},
                {ControlKind::DefaultButton, IDOK, "OK", 65, 54, 50, 16},
            }};
}

void SetText(wxWindow* w, const std::string& text) {
    // An empty translation leaves the template's English text in place.
    if (w && !text.empty()) w->SetLabel(wxString::FromUTF8(text));
}

// The first IPv4 address of a host name (network order), 0 when it does not resolve.
uint32_t Resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
    // The hints ask for AF_INET only, so the first entry can be read as a sockaddr_in.
    const uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

}  // namespace

CBandWithTest::CBandWithTest(wxWindow* parent) : TemplateDialog(parent, TestTemplate()), timer_(this, 1) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowResult(); });
}

void CBandWithTest::SetLang(const std::string& section) {
    if (section != kSection) return;
    const std::string title = GetLangText(kSection, "TestBandWidth");
    if (!title.empty()) SetTitle(wxString::FromUTF8(title));
    SetText(FindWindow(kText), GetLangText(kSection, "TestingBandWidth"));
    SetText(FindWindow(IDOK), GetLangText(kSection, "Sure"));
}

void CBandWithTest::ShowTesting() {
    const std::string testing = GetLangText(kSection, "TestingBandWidth");
    FindWindow(kText)->SetLabel(testing.empty() ? "Testing the bandwidth..." : wxString::FromUTF8(testing));
    FindWindow(IDOK)->Disable();
    Show();
    Raise();
    Update();
}

std::string CBandWithTest::ResultText(double upload, double download) {
    std::string up = GetLangText("others", "TheUpBandWidthIs");
    std::string down = GetLangText("others", "TheDownloadBandWidthIs");
    if (up.empty()) up = "Upload bandwidth: ";
    if (down.empty()) down = "Download bandwidth: ";
    char a[64], b[64];
    std::snprintf(a, sizeof a, "%.1fkb\n", upload);
    std::snprintf(b, sizeof b, "%.1fkb", download);
    return up + a + down + b;
}

void CBandWithTest::ShowResult() {
    timer_.Stop();
    { wxBusyCursor busy; }
    FindWindow(kText)->SetLabel(
        wxString::FromUTF8(ResultText(bandwidth::UploadKbps.load(), bandwidth::DownloadKbps.load())));
    FindWindow(IDOK)->Enable();
}

CBandWithTest::~CBandWithTest() {
    *alive_ = false;
    // Destroying a joinable std::thread terminates the program, so closing the dialog during a
    // test waits here until the worker has finished.
    if (worker_.joinable()) worker_.join();
}

bool CBandWithTest::StartTest(const std::string& host, uint16_t port, uint32_t durationMs,
                              std::function<void(double)> done) {
    if (testing_->load()) return false;
    // The previous worker has already posted its completion but stays joinable until joined, and
    // assigning over a joinable std::thread terminates the program.
    if (worker_.joinable()) worker_.join();
    ShowTesting();
    *testing_ = true;
    worker_ = std::thread(
        [this, host, port, durationMs, done = std::move(done), testing = testing_, alive = alive_] {
            double upload = 0, download = 0;
            bandwidth::RunBandwidthTest(Resolve(host), port, durationMs, upload, download);
            plat::ui::RunOnUiThread(
                [this, upload, done, testing, alive] {
                    *testing = false;
                    // The completion may run after the destructor, which clears this flag. The
                    // lines below use the dialog, so the check has to come before them.
                    if (!*alive) return;
                    if (done) done(upload);
                    StartResultTimer();
                },
                false);
        });
    return true;
}
