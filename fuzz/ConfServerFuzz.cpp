// Feeds arbitrary bytes to the test conference server's protocol engine: as the TCP stream of one
// connection (in a few slices) and as a media datagram, with a logged-in peer in a meeting beside it.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "ConfEngine.h"

namespace {

class SinkOutput : public confsrv::EngineOutput {
public:
    void SendFrame(confsrv::ConnId, confsrv::Bytes) override {}
    void SendDatagram(const confsrv::UdpAddress&, confsrv::Bytes) override {}
    void Close(confsrv::ConnId conn, const std::string&) override { closed.insert(conn); }
    void FrameIn(confsrv::ConnId, uint32_t, const uint8_t*, size_t) override {}
    void Log(const std::string&) override {}
    std::set<confsrv::ConnId> closed;
};

confsrv::Bytes Frame(uint32_t channel, const confsrv::Bytes& payload) {
    return confsrv::MakeFrame(channel, payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace confsrv;
    SinkOutput out;
    plat::ManualClock clock;
    EngineOptions options;
    ConfEngine engine({{1001, "alice", "secret1", 3}, {1002, "bob", "pw2", 7}}, options, out, clock);

    // A peer that is logged in and sits in meeting 1, so that relays and meeting codes have somewhere to go.
    engine.OnAccepted(1, 0x0100007F);
    Bytes hello(12, 0);
    PutU32(&hello[4], 100);
    PutU32(&hello[8], 200);
    Bytes login = MakeLoginRecord(kLoginById, 1002, 0x100000FA);
    PutText(&login[wire::kLoginPassword], wire::kLoginPasswordSize, "pw2");
    Bytes info(wire::kMeetingInfoSize, 0);
    PutText(&info[wire::kInfoName], 32, "Room");
    const uint8_t zero = 0;
    for (const Bytes& f : {Frame(2, hello), Frame(2, login),
                           Frame(1, MakeMeetingRecord(kCreate, 1002, 0, 0, 0, 0, info.data(), info.size())),
                           Frame(1, MakeMeetingRecord(kEnter, 1002, 1, 0, 0, 0, &zero, 1))}) {
        engine.OnBytes(1, f.data(), f.size());
    }
    engine.OnDatagram({0x0100007F, 4000}, nullptr, 0);

    // The input as a second connection's stream, cut in three slices, then as a datagram.
    engine.OnAccepted(2, 0x0100007F);
    const size_t cut1 = size / 3, cut2 = 2 * size / 3;
    engine.OnBytes(2, data, cut1);
    engine.OnBytes(2, data + cut1, cut2 - cut1);
    clock.Advance(10);
    engine.Tick();
    engine.OnBytes(2, data + cut2, size - cut2);
    engine.OnDatagram({0x0100007F, 4001}, data, size);
    for (ConnId conn : out.closed) engine.OnClosed(conn);
    clock.Advance(options.resumeGraceMs);
    engine.Tick();
    engine.OnClosed(1);
    engine.OnClosed(2);
    clock.Advance(options.resumeGraceMs);
    engine.Tick();
    return 0;
}
