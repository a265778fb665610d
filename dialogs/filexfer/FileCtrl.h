#pragma once
// CFileCtrl: the file-transfer engine. It holds the live transfers, runs their one-second clock, routes
// relayed packets to them, hands offers to be asked about, and reports each transfer's progress through
// notifications. A subclass relays the packets (SendPacket) and shows the notifications.
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "FilePacket.h"
#include "msg/MessageRegistry.h"  // before the ports, which use its handles
#include "ports/UiPorts.h"

namespace filexfer {

class FileTransfer;

// An offer that passed its checks, as it is put to the user.
struct FileOffer {
    uint32_t fromUser = 0;    // the relay's sender
    uint32_t toUser = 0;      // this client's user the offer was addressed to
    uint32_t fromHandle = 0;  // the sender's transfer
    uint32_t blocks = 0;
    uint32_t size = 0;
    std::string name;  // a plain file name
};

class CFileCtrl : public FilePacketPort {
public:
    // With startTimer the engine's second runs on the process's timer thread; without, the owner calls
    // OnTimer (tests, on a manual clock).
    explicit CFileCtrl(bool startTimer = true);
    // A subclass calls Shutdown in its own destructor, while SendPacket still reaches it.
    ~CFileCtrl() override;
    CFileCtrl(const CFileCtrl&) = delete;
    CFileCtrl& operator=(const CFileCtrl&) = delete;

    // Asks for a file (ChooseFileToSend) and offers it; 1 when an offer went out, else 0.
    int SendFile(uint32_t ownUser, uint32_t peerUser);
    // Offers that file.
    int SendFile(uint32_t ownUser, uint32_t peerUser, const std::string& path);
    // A relayed message whose first byte is 0, from the user the relay names as its sender.
    void OnRecv(const uint8_t* data, uint32_t length, uint32_t sender);
    void OnPacket(const uint8_t* data, uint32_t length, uint32_t sender) override {
        OnRecv(data, length, sender);
    }
    // The user stops a transfer: the peer is told.
    void CancelTransfer(uint32_t handle);
    // The title of the offer question: one %d for the offering user's id.
    void SetOfferTitle(const std::string& format);
    std::string OfferTitle(uint32_t user) const;

    // The answers to an offer (any thread): save to that path and accept, or refuse. An accepted offer
    // whose file cannot be created, or that is already being received, sends nothing more (false).
    bool AcceptOffer(const FileOffer& offer, const std::string& savePath);
    void RefuseOffer(const FileOffer& offer);

    // The engine's second: the first finished transfer goes, the ones before it tick.
    void OnTimer();
    // Stops the clock and cancels every transfer (each peer gets a cancel).
    void Shutdown();
    size_t TransferCount() const;

    // Called by the transfers, under the engine's lock: sends go out at once, notices wait until the
    // lock is released.
    virtual int SendPacket(const uint8_t* data, uint32_t length, uint32_t peerUser) = 0;
    struct Notice {
        enum Kind { kNew, kStart, kProgress, kRefused, kInterrupted, kOver, kError } kind;
        uint32_t handle;
        bool sending;
        std::string path{};
        uint32_t size = 0, ownUser = 0, peerUser = 0;
        int percent = 0;
        uint32_t rate = 0;
    };
    void Post(Notice notice);

protected:
    // The file to send, or empty when the user cancelled.
    virtual std::string ChooseFileToSend() { return {}; }
    // An offer arrived (parser thread, no lock held): the answer comes later through AcceptOffer or
    // RefuseOffer. This default refuses.
    virtual void OnOffer(const FileOffer& offer) { RefuseOffer(offer); }

    // The notifications (on the thread that caused them, no engine lock held). The defaults print a line.
    virtual void OnNewTransfer(uint32_t handle, const std::string& path, uint32_t size, uint32_t ownUser,
                               uint32_t peerUser, bool sending);
    virtual void OnTransferStart(uint32_t handle, bool sending);
    virtual void OnTransferProgress(uint32_t handle, int percent, uint32_t rate, bool sending);
    virtual void OnTransferRefused(uint32_t handle, bool sending);
    virtual void OnTransferInterrupted(uint32_t handle, bool sending);
    virtual void OnTransferOver(uint32_t handle, bool sending);
    virtual void OnTransferError(uint32_t handle, bool sending);

private:
    uint32_t NewHandle();  // under the lock
    // Whether a live receiver takes that peer transfer (under the lock).
    bool Receiving(uint32_t peerUser, uint32_t peerHandle) const;
    void HandleOffer(const FilePacketHeader& header, const uint8_t* payload, uint32_t sender);
    void Deliver();  // the waiting notices, in order

    mutable std::mutex lock_;
    std::list<std::unique_ptr<FileTransfer>> transfers_;
    uint32_t nextHandle_ = 1;
    std::string offerTitle_ = "%d";
    uint32_t timer_ = 0;

    std::mutex noticeLock_;
    std::deque<Notice> notices_;
    std::mutex deliverLock_;
};

}  // namespace filexfer
