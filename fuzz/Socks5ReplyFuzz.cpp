// The proxy's side of a SOCKS5 set-up is outside input: any bytes must end the negotiation with a result,
// never a read past what was given or a request that does not match the settings.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/Socks5.h"

namespace {

class ReplayChannel : public socks5::Channel {
public:
    ReplayChannel(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int WriteAll(const void*, size_t length) override {
        written_ += length;
        return written_ > 4 + 3 + 255 + 255 + 10 ? __builtin_trap(), 0 : 0;
    }
    int ReadExact(void* buffer, size_t length, int) override {
        if (size_ - pos_ < length) return 104;  // the proxy closed
        std::memcpy(buffer, data_ + pos_, length);
        pos_ += length;
        return 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    socks5::ProxySettings proxy;
    proxy.Set(true, "proxy", 1080, (flags & 1) ? "user" : nullptr, "password");
    const uint8_t command = (flags & 2) ? socks5::kCommandUdpAssociate : socks5::kCommandConnect;
    ReplayChannel channel(data + 1, size - 1);
    socks5::BoundAddress bound;
    int r = socks5::Negotiate(channel, proxy, command, 0x0100007f, 0x5000, &bound);
    if (r == 0 && bound.addressType != socks5::kAddressIPv4 && bound.addressType != socks5::kAddressDomain &&
        bound.addressType != socks5::kAddressIPv6)
        __builtin_trap();
    // The reply head checker on its own, with whatever the input holds.
    if (size >= 1 + socks5::kReplyHead) {
        uint8_t head[socks5::kReplyHead];
        std::memcpy(head, data + 1, sizeof head);
        size_t more = 0;
        if (socks5::ReplyRemainder(head, &more) == 0 && more > 255 + 2) __builtin_trap();
    }
    // The relay header parser.
    uint32_t address = 0;
    uint16_t port = 0;
    if (socks5::ParseUdpHeader(data + 1, size - 1, &address, &port) && size - 1 < socks5::kUdpHeaderIPv4)
        __builtin_trap();
    return 0;
}
