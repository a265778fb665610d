#pragma once
// FileReceiver: the end that accepts an offer and drives the transfer: once a second it asks for a
// window of the blocks it still misses, sized by what arrived in the last second, and writes each block
// that arrives at its place in the file.
#include "BlockSet.h"
#include "FileTransfer.h"

namespace filexfer {

class FileReceiver final : public FileTransfer {
public:
    enum : uint8_t {
        kCreated = 0,
        kOfferTaken = 17,
        kReceiving = 18,
        kTimedOut = 19,
        kCancelled = 20,
        kDone = 21
    };

    using FileTransfer::FileTransfer;

    void OnPacket(const FilePacketHeader& header, const uint8_t* payload, uint32_t sender) override;
    void Tick() override;
    void Start() override;
    bool IsFinished() const override { return state_ == kClosed || state_ == kTimedOut; }
    bool Sending() const override { return false; }

    // −1 before the offer (or for an empty file); 0..100, 99 while any block is missing.
    int Percent();
    uint32_t Window() const { return window_; }
    uint32_t RateFigure() const { return window_ * 1024 / 1228; }
    uint64_t Missing() const { return missing_.Count(); }

private:
    void TakeOffer(const FilePacketHeader& header);
    void OnBlock(const FilePacketHeader& header, const uint8_t* payload);
    void Request(uint32_t window);
    // The write failed: the peer is told, the transfer ends in error.
    void Fail();

    uint32_t total_ = 0;
    uint32_t size_ = 0;
    BlockSet missing_;
    uint32_t position_ = 0;
    uint32_t window_ = 1;
    uint32_t receivedThisSecond_ = 1;
    bool progressThisSecond_ = false;
    int percent_ = 0;
    uint32_t ticks_ = 0;
};

}  // namespace filexfer
