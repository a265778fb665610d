// The file-transfer engine's receive path: relayed packets from three users to an engine with one
// accepted receiver and one sender, with seconds in between. Nothing may be read past a packet, no
// write may pass the offered size, and no file may appear outside the download folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileCtrl.h"

namespace {

namespace fs = std::filesystem;

class Engine final : public filexfer::CFileCtrl {
public:
    explicit Engine(fs::path folder) : CFileCtrl(false), folder_(std::move(folder)) {}
    ~Engine() override { Shutdown(); }
    int SendPacket(const uint8_t*, uint32_t, uint32_t) override { return 0; }

protected:
    void OnOffer(const filexfer::FileOffer& offer) override {
        if (offer.name.find('/') != std::string::npos || offer.name[0] == '.') __builtin_trap();
        if (offer.size > 64 * 1024) return;  // keeps the fuzzer's files small
        AcceptOffer(offer, (folder_ / offer.name).string());
    }
    void OnNewTransfer(uint32_t, const std::string&, uint32_t, uint32_t, uint32_t, bool) override {}
    void OnTransferStart(uint32_t, bool) override {}
    void OnTransferProgress(uint32_t, int, uint32_t, bool) override {}
    void OnTransferRefused(uint32_t, bool) override {}
    void OnTransferInterrupted(uint32_t, bool) override {}
    void OnTransferOver(uint32_t, bool) override {}
    void OnTransferError(uint32_t, bool) override {}

private:
    fs::path folder_;
};

const fs::path& Root() {
    static const fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("fuzz-filexfer-" + std::to_string(::getpid()));
        fs::create_directories(r / "in");
        std::ofstream(r / "source.bin") << std::string(3000, 'x');
        return r;
    }();
    return root;
}

}  // namespace

// Input: records of [sender 0..2][length, 2 bytes][packet]; a record with length 0 is a second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path in = Root() / "in";
    {
        Engine engine(in);
        // Transfer 1: a 3,000-byte file offered to user 1001; handle 2 and up: receivers.
        engine.SendFile(1002, 1001, (Root() / "source.bin").string());
        size_t at = 0;
        while (at + 3 <= size) {
            const uint32_t sender = 1001 + data[at] % 3;
            const size_t length = data[at + 1] | size_t{data[at + 2]} << 8;
            at += 3;
            if (length == 0) {
                engine.OnTimer();
                continue;
            }
            if (length > size - at) break;
            engine.OnRecv(data + at, uint32_t(length), sender);
            at += length;
        }
    }
    for (const auto& e : fs::directory_iterator(Root()))
        if (e.path() != in && e.path().filename() != "source.bin") __builtin_trap();
    for (const auto& e : fs::directory_iterator(in)) {
        if (!e.is_regular_file() || fs::file_size(e.path()) > 64 * 1024) __builtin_trap();
        fs::remove(e.path());
    }
    return 0;
}
