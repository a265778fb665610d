// Meeting data through the protocol layer without a socket: building a meeting-data record (header and
// copy of the payload, as every media packet sent over TCP is) and dispatching a received one to the
// meeting operation, by payload size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/MeetingClient.h"

namespace {

// Keeps what would be sent; the operations the meeting core implements do nothing.
class SinkClient final : public CMeetingClient {
public:
    SinkClient() : CMeetingClient(0x0100007F, 1, 1) {}
    // Shutdown is called while this class's overrides are still in place. Once the base destructor
    // starts, virtual calls no longer reach them.
    ~SinkClient() override { Shutdown(); }
    // Replaces the previous record with a copy of the new one, so a caller can read the bytes
    // after the sender's buffer is gone. The vector keeps its capacity, so repeated records of one
    // size do not allocate again.
    int Send(uint32_t, const void* data, uint32_t length, int32_t) override {
        last.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        return 0;
    }
    int OnMeetingData(uint32_t, uint32_t, uint32_t, const uint8_t* data, uint32_t length) override {
        // Mixing the length and a payload byte into a total makes the result depend on the
        // delivered data; 64 bytes of 0x5A add 64 + 90 = 154. The payload must hold at least one
        // byte.
        received += length + data[0];
        return 0;
    }
    void OnReconnectingUI(int) override {}
    void OnSpareEvent() override {}
    void OnDisconnected() override {}
    void OnLoggedOut() override {}
    void OnLoginResultUI(bool, uint32_t) override {}
    void OnLoginTimeout() override {}
    void OnEnterMeeting(uint32_t, uint32_t, bool) override {}
    void OnLeaveMeeting(uint32_t, uint32_t, bool) override {}
    void OnCreateMeeting(uint32_t, uint32_t) override {}
    void OnSetMainPlace(uint32_t) override {}
    void OnConnectFailed() override {}
    void OnScreenViewRequestUI(uint32_t) override {}
    void OnScreenViewRefusedUI(uint32_t) override {}
    void OnScreenViewStartUI(uint32_t, uint32_t) override {}
    void On2026UI(const std::string&) override {}
    void On2027UI(const std::string&) override {}
    void On1066UI(uint32_t, uint32_t, uint32_t, const uint32_t*) override {}
    void OnSpeakRequestUI(uint32_t) override {}

    std::vector<uint8_t> last;
    uint64_t received = 0;
};

void BM_BuildMeetingData(benchmark::State& state) {
    SinkClient client;
    const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        // The record arrives in client.last through the Send override, so the measured time covers
        // that copy as well as the building.
        client.SendMeetingData(3, 1001, 7, static_cast<uint32_t>(payload.size()), payload.data());
        benchmark::DoNotOptimize(client.last.data());
    }
    // Only payload bytes are counted, not the header, so small payloads show the fixed cost per
    // record as a lower throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BuildMeetingData)->Arg(64)->Arg(1024)->Arg(16384);

void BM_DispatchMeetingData(benchmark::State& state) {
    SinkClient client;
    const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x5A);
    // The input for dispatching is made by sending once and capturing the result, so it follows
    // the record layout without repeating it here. It is copied out of the client, so nothing the
    // client does later can change the bytes being replayed.
    client.SendMeetingData(3, 1001, 7, static_cast<uint32_t>(payload.size()), payload.data());
    const std::vector<uint8_t> record = client.last;
    for (auto _ : state) {
        // The qualified name calls this base's version directly, without virtual dispatch, so an
        // override in a more derived class would not be measured.
        client.ClientMeetingDealer::OnReceive(record.data(), static_cast<uint32_t>(record.size()));
    }
    // Using the total after the loop keeps the handler's additions from being treated as dead
    // work.
    benchmark::DoNotOptimize(client.received);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DispatchMeetingData)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
