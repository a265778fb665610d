// Feeds arbitrary bytes to the meeting channel's dispatcher as one received record, with and without the
// meeting-list listener (which takes some codes away from the operations).
#include <cstddef>
#include <cstdint>

#include "ProtocolDealerProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProtocolDealerProbe dealer;
    dealer.ClientMeetingDealer::OnReceive(data, static_cast<uint32_t>(size));
    dealer.AttachMeetingListener();
    dealer.ClientMeetingDealer::OnReceive(data, static_cast<uint32_t>(size));
    return 0;
}
