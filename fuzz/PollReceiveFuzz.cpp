// The poll client's receive path: the checks on the receiving thread, then the handling of the packet
// (PollList, PollDetails, PollResults ...) with its follow-up requests, over one store that persists
// between inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PollClientCore.h"
#include "base/ByteOrder.h"

namespace {

int DropSend(void*, int, int) {
    return 0;
}

class Quiet : public ballot::PollNotices {
public:
    void OnPollResult(uint32_t) override {}
    void OnTimeError() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Quiet quiet;
    static ballot::PollClientCore* core = [] {
        auto* c = new ballot::PollClientCore;
        c->Attach(plat::ui::CreateDirectTarget(), &quiet);
        c->SetSendFunc(&DropSend);
        c->SetUser(7, false);
        return c;
    }();
    if (core->Store().size() > 256) core->EnterMeeting(1);
    core->OnReceive(data, static_cast<unsigned>(size), 7);
    // The same bytes with a matching length field, so the handlers see most inputs.
    if (size >= 8 && size <= 1024) {
        std::vector<uint8_t> copy(data, data + size);
        PutLE32(copy.data() + 4, static_cast<uint32_t>(size));
        core->OnReceive(copy.data(), static_cast<unsigned>(size), 7);
    }
    return 0;
}
