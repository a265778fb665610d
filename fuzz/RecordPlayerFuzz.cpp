// The record player over arbitrary bytes as a record file: replay, with jumps chosen by the input's
// first bytes; every record handed on is touched, so a read past its end is found.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "RecordPlayer.h"

namespace {

// Only PlayRecord, PlayUserVideo and ApplyUserEvent receive bytes, and each reads them in full
// through Touch before returning.
class TouchingHost final : public ReplayHost {
public:
    void BeginReplay() override {}
    void EndReplay() override {}
    void NotifyRecordStopped() override {}
    void PlayRecord(uint32_t, const uint8_t* data, size_t length, uint32_t) override { Touch(data, length); }
    bool PlayUserVideo(uint32_t user, const uint8_t* data, size_t length) override {
        Touch(data, length);
        // Odd user numbers return true and even ones false, so the player meets both answers.
        return user & 1;
    }
    void CloseUserWindow(uint32_t) override {}
    void OpenUserWindow(uint32_t) override {}
    void ApplyUserEvent(uint32_t, const uint8_t* data, size_t length) override { Touch(data, length); }
    void PostProgress(int percent) override { sum += static_cast<uint32_t>(percent); }
    void ReplayFailed() override {}
    uint32_t sum = 0;

private:
    void Touch(const uint8_t* data, size_t length) {
        for (size_t i = 0; i < length; ++i) sum += data[i];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id keeps fuzzers running side by side from overwriting each other's file; within
    // one process each input reuses the path.
    static const std::string path = "/tmp/fuzz-record-player-" + std::to_string(getpid()) + ".rec";
    if (size < 2) return 0;
    const uint8_t jumpAt = data[0], jumpTo = data[1];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 2, 1, size - 2, f);
    std::fclose(f);
    TouchingHost host;
    RecordPlayer player(host);
    if (player.Open(path) != 0) return 0;
    uint8_t block[kAudioBlockSize];
    for (int call = 0; call < 10000 && player.ReadAudioBlock(block); ++call) {
        host.sum += block[0];
        // The result runs from -10 to 109, so percentages below 0 and above 100 are tried too: 5
        // becomes -5 and 115 becomes 105. The jump happens at most once, and not at all if the
        // blocks run out before call jumpAt.
        if (call == jumpAt) player.SeekToPercent(jumpTo % 120 - 10);
    }
    // This jump stays within 0 to 100 and follows the loop, so seeking after the last block is
    // tried as well.
    player.SeekToPercent(jumpTo % 101);
    player.ReadAudioBlock(block);
    player.Close();
    return 0;
}
