// Feeds arbitrary bytes to the login channel's dispatcher as one received record.
#include <cstddef>
#include <cstdint>

#include "ProtocolDealerProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProtocolDealerProbe dealer;
    dealer.SetOwnUserId(size >= 8 ? uint32_t{data[4]} | uint32_t{data[5]} << 8 : 0);
    dealer.ClientLoginDealer::OnReceive(data, static_cast<uint32_t>(size));
    return 0;
}
