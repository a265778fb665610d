// A libslidara that records its calls and asks its host for the ids, as the real client does.
#include "FakeLog.h"
#include "Slidara.h"

namespace {
// Presentation client double that talks back to its host: creation asks the host for the meeting
// and user ids, and AnnouncePresenter sends a packet through it. One object implements both the
// presentation and the event interface, and CreateCPClient hands it out under both.
class FakePresentation final : public ICPresentation, public ICPresentationEvents {
public:
    // The host is borrowed and has to outlive the client, since AnnouncePresenter calls it.
    explicit FakePresentation(IMeeting* host) : host_(host) {}
    int Show(bool show) override {
        fake::Record("CP.Show %d", show);
        return 0;
    }
    int AnnouncePresenter() override {
        fake::Record("CP.AnnouncePresenter");
        // The remaining 15 bytes are zero, and all 16 are sent. The host's answer becomes the
        // result.
        char packet[16] = {'P'};
        return host_->Send(packet, sizeof packet);
    }
    int SetDownloadDir(const char* dir) override {
        fake::Record("CP.SetDownloadDir %s", fake::Text(dir));
        return 0;
    }
    int GetHwnd(plat::ui::Hwnd* out) override {
        fake::Record("CP.GetHwnd");
        if (out) *out = plat::ui::Hwnd{0x511DA};
        return 0;
    }
    int SetLanguage(const char* file) override {
        fake::Record("CP.SetLanguage %s", fake::Text(file));
        return 0;
    }
    int OnReceive(const uint8_t*, uint32_t length) override {
        fake::Record("CP.OnReceive %u", length);
        return 0;
    }
    int OnEvent(int type, int arg, void* data) override {
        fake::Record("CP.OnEvent %d %d %d", type, arg, data != nullptr);
        return 0;
    }

private:
    IMeeting* host_;
};
}  // namespace

SLIDARA_API int CreateCPClient(plat::ui::Hwnd parent, IMeeting* host, ICPresentationEvents** events,
                               ICPresentation** presentation) {
    // These values reach the log if there is no host, or if the host leaves them unset.
    int meeting = -1, user = -1;
    if (host) host->GetIds(&meeting, &user);
    fake::Record("CreateCPClient %llu %d %d", static_cast<unsigned long long>(parent.value), meeting, user);
    if (fake::ShouldFail("CreateCPClient") || !host) {
        // Both outputs are cleared on failure, so the caller keeps no stale pointer.
        if (events) *events = nullptr;
        if (presentation) *presentation = nullptr;
        return -1;
    }
    auto* client = new FakePresentation(host);
    // The two outputs may differ in address, yet they refer to one object, which must not be
    // deleted through both.
    if (events) *events = client;
    if (presentation) *presentation = client;
    return 0;
}
