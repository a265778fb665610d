#pragma once
// FileSender: the end that offers a file and answers each block request with exactly the blocks asked
// for, once a second.
#include <set>

#include "FileTransfer.h"

namespace filexfer {

class FileSender final : public FileTransfer {
public:
    enum : uint8_t {
        kCreated = 0,
        kOffered = 1,
        kSending = 2,
        kTimedOut = 3,
        kCancelled = 4,
        kDone = 5,
        kRefused = 6
    };
    // Requested blocks waiting for the next second, at most this many.
    static constexpr size_t kMaxPending = 4 * kMaxRequest;

    using FileTransfer::FileTransfer;

    // Also refuses what is not a regular file, and files of 2 GB or more.
    bool Open(const std::string& path, uint32_t ownUser, uint32_t peerUser, uint32_t peerHandle,
              bool read) override;
    void OnPacket(const FilePacketHeader& header, const uint8_t* payload, uint32_t sender) override;
    void Tick() override;
    void Start() override;
    void Cancel() override;
    bool IsFinished() const override { return state_ == kClosed || state_ == kTimedOut; }
    bool Sending() const override { return true; }

    uint32_t FileSize() const { return size_; }

protected:
    void Close() override;

private:
    void OnRequest(const FilePacketHeader& header, const uint8_t* payload);

    uint32_t size_ = 0;
    uint32_t blocks_ = 0;
    uint32_t ticks_ = 0;
    std::set<uint32_t> requested_;
    uint32_t rate_ = 0;
    int percent_ = 0;
};

}  // namespace filexfer
