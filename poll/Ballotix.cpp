// libballotix's one export and the IPollClient the program holds.
#include <wx/app.h>

#include "Ballotix.h"
#include "PollDlg.h"

namespace {

// Passes the calls of the program's interface on to the poll window and its core, turning C-style
// arguments into C++ ones on the way.
class PollClient final : public IPollClient {
public:
    PollClient() : window_(new CPollDlg) {}

    void SetSendFunc(PollSendFunc func) override { window_->Core().SetSendFunc(func); }
    void SetUser(int user, int isChair) override { window_->Core().SetUser(user, isChair != 0); }
    int OnReceive(const void* data, unsigned len, int userId) override {
        return window_->Core().OnReceive(data, len, userId);
    }
    void Show(int command) override { window_->ShowCommand(command); }
    // Ends the client's life: the object deletes itself, so the caller must not use the pointer
    // afterwards.
    void Close() override {
        window_->CloseForGood();
        delete this;
    }
    void EnterMeeting(int meeting) override { window_->EnterMeeting(meeting); }
    // A std::string must not be built from null, so null becomes an empty name.
    void SetLanguage(const char* file) override { window_->SetLanguage(file ? file : ""); }

private:
    ~PollClient() = default;
    CPollDlg* window_;
};

}  // namespace

BALLOTIX_API IPollClient* CreatePollClient() {
    // The window needs the program's toolkit running.
    if (!wxTheApp) return nullptr;
    // The caller gives the object back through Close.
    return new PollClient;
}
