#pragma once
// FileTransfer: what both ends of one transfer share: the open file, the users and handles, the state,
// the packets it sends through its engine and the notifications it raises there.
#include <cstdint>
#include <string>

#include "FilePacket.h"

namespace filexfer {

class CFileCtrl;

class FileTransfer {
public:
    static constexpr uint8_t kClosed = 34;
    static constexpr uint8_t kError = 33;

    FileTransfer(CFileCtrl* engine, uint32_t handle) : engine_(engine), handle_(handle) {}
    virtual ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // A packet meant for this transfer; sender is the user the relay came from.
    virtual void OnPacket(const FilePacketHeader& header, const uint8_t* payload, uint32_t sender) = 0;
    // Opens the file: for reading (the file to send) or created empty for writing (where the received
    // file goes). False for an empty path, a zero user id or a file that cannot be opened.
    virtual bool Open(const std::string& path, uint32_t ownUser, uint32_t peerUser, uint32_t peerHandle,
                      bool read);
    // The engine's second.
    virtual void Tick() = 0;
    // Sender: the offer; receiver: the accept.
    virtual void Start() = 0;
    // Tells the peer and ends the transfer.
    virtual void Cancel();
    void Abort() { Cancel(); }
    virtual bool IsFinished() const = 0;
    virtual bool Sending() const = 0;

    uint32_t Handle() const { return handle_; }
    uint32_t OwnUser() const { return ownUser_; }
    uint32_t PeerUser() const { return peerUser_; }
    uint32_t PeerHandle() const { return peerHandle_; }
    uint8_t State() const { return state_; }
    const std::string& Path() const { return path_; }

protected:
    // A header from this transfer to its peer.
    FilePacketHeader Header(FilePacketType type) const;
    void Send(const FilePacketHeader& header, const uint8_t* payload = nullptr, uint32_t length = 0);
    // A cancel (state cancelled), an all-received while active (state done) or an error ends the
    // transfer with its notice; true when the packet was of one of these types.
    bool EndsTransfer(FilePacketType type, uint8_t active, uint8_t cancelled, uint8_t done);
    // The file closed, the engine detached, users 0, state closed.
    virtual void Close();
    // Whether a packet of this transfer's peer: the relay's sender and the packet's own source user.
    bool FromPeer(const FilePacketHeader& header, uint32_t sender) const {
        return sender != 0 && sender == peerUser_ && header.sourceUser == sender;
    }

    void NotifyNew(uint32_t size);
    void NotifyStart();
    void NotifyProgress(int percent, uint32_t rate);
    void NotifyRefused();
    void NotifyInterrupted();
    void NotifyOver();
    void NotifyError();

    CFileCtrl* engine_;
    const uint32_t handle_;
    int fd_ = -1;
    std::string path_;
    uint32_t ownUser_ = 0;
    uint32_t peerUser_ = 0;
    uint32_t peerHandle_ = 0;
    uint8_t state_ = 0;
};

}  // namespace filexfer
