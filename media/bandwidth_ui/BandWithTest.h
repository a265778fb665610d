#pragma once
// CBandWithTest: shows that a bandwidth test runs, then its result. The test itself runs on a worker
// while this dialog is shown, so the program stays responsive for its three seconds.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <wx/timer.h>

#include "ui/DialogTemplate.h"

class CBandWithTest : public plat::ui::TemplateDialog {
public:
    enum { kText = 1076 };
    static constexpr int kResultTimerMs = 500;

    explicit CBandWithTest(wxWindow* parent);
    ~CBandWithTest() override;
    // With "test_the_bandwidth": title, text and OK from that section.
    void SetLang(const std::string& section);
    // Shows the dialog with the "testing" text and OK disabled.
    void ShowTesting();
    // Starts timer 1, which shows the last results and enables OK.
    void StartResultTimer() { timer_.StartOnce(kResultTimerMs); }
    // Timer 1's work.
    void ShowResult();
    // The result text for the two rates.
    static std::string ResultText(double upload, double download);

    // Shows the dialog and runs one test of durationMs against the host (resolved to its first IPv4
    // address) on a worker; the UI thread goes on serving. When it ends, on the UI thread: done(upload)
    // and the result timer. False (nothing started) while a test runs.
    bool StartTest(const std::string& host, uint16_t port, uint32_t durationMs,
                   std::function<void(double upload)> done);
    bool Testing() const { return testing_->load(); }

private:
    wxTimer timer_;
    std::shared_ptr<std::atomic<bool>> testing_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // UI thread only
    std::thread worker_;
};
