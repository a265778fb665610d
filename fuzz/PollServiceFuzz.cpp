// The test server's poll service reading whatever a member sends as poll data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PollService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static confsrv::PollService* service = new confsrv::PollService;
    if (service->PollCount() > 256) {
        delete service;
        service = new confsrv::PollService;
    }
    std::vector<uint8_t> copy(data, data + size);
    if (size >= 8) {  // a matching length field, so the readers see most inputs
        for (int i = 0; i < 4; ++i) copy[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    const bool chair = size > 0 && (data[0] & 0x80);
    service->OnPacket({1, 5, chair}, copy.data(), copy.size(), 1000 + (size % 3) * 86400, nullptr);
    return 0;
}
