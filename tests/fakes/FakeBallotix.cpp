// A libballotix that records its calls.
#include "Ballotix.h"
#include "FakeLog.h"

namespace {
// Poll client double whose methods each write their name and arguments to the shared call log, so
// a test can check what the host called and in which order. Pointers are logged as a set flag or
// as text, and received bytes only by their length.
class FakePollClient final : public IPollClient {
public:
    void SetSendFunc(PollSendFunc func) override {
        fake::Record("Poll.SetSendFunc %d", func != nullptr);
        send_ = func;
    }
    void SetUser(int user, int isChair) override { fake::Record("Poll.SetUser %d %d", user, isChair); }
    int OnReceive(const void*, unsigned len, int userId) override {
        fake::Record("Poll.OnReceive %u %d", len, userId);
        return 0;
    }
    void Show(int command) override { fake::Record("Poll.Show %d", command); }
    void Close() override { fake::Record("Poll.Close"); }
    void EnterMeeting(int meeting) override { fake::Record("Poll.EnterMeeting %d", meeting); }
    void SetLanguage(const char* file) override { fake::Record("Poll.SetLanguage %s", fake::Text(file)); }

private:
    PollSendFunc send_ = nullptr;
};
}  // namespace

BALLOTIX_API IPollClient* CreatePollClient() {
    fake::Record("CreatePollClient");
    // The line above is logged first, so a creation told to fail still shows in the record.
    return fake::ShouldFail("CreatePollClient") ? nullptr : new FakePollClient;
}
