/*
 * Holds what sending and receiving have in common: opening the file, building and sending packets,
 * posting notices to the engine and closing. Everything outward goes through engine_, which Close
 * sets to null, so a last packet or notice has to go out before Close; afterwards Send and the
 * Notify methods do nothing.
 */
#include "FileTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include "FileCtrl.h"
#include "sys/Paths.h"

namespace filexfer {

FileTransfer::~FileTransfer() {
    if (fd_ >= 0) ::close(fd_);
}

// A second Open is refused while a file is still held. If the first one fails, the users stay 0
// and Send therefore sends nothing.
bool FileTransfer::Open(const std::string& path, uint32_t ownUser, uint32_t peerUser, uint32_t peerHandle,
                        bool read) {
    if (path.empty() || ownUser == 0 || peerUser == 0 || fd_ >= 0) return false;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
    fd_ = read ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)
               : plat::OpenPrivateFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd_ < 0) return false;
    path_ = path;
    ownUser_ = ownUser;
    peerUser_ = peerUser;
    // A sender learns the peer's handle only from the accept.
    if (!read) peerHandle_ = peerHandle;
    return true;
}

void FileTransfer::Cancel() {
    Send(Header(FilePacketType::kCancel));
    NotifyInterrupted();
    Close();
}

FilePacketHeader FileTransfer::Header(FilePacketType type) const {
    FilePacketHeader h;
    h.type = type;
    h.sourceHandle = handle_;
    h.destHandle = peerHandle_;
    h.sourceUser = ownUser_;
    h.destUser = peerUser_;
    return h;
}

void FileTransfer::Send(const FilePacketHeader& header, const uint8_t* payload, uint32_t length) {
    if (!engine_ || peerUser_ == 0) return;
    const std::vector<uint8_t> packet = BuildFilePacket(header, payload, length);
    engine_->SendPacket(packet.data(), static_cast<uint32_t>(packet.size()), peerUser_);
}

bool FileTransfer::EndsTransfer(FilePacketType type, uint8_t active, uint8_t cancelled, uint8_t done) {
    switch (type) {
        case FilePacketType::kCancel:
            state_ = cancelled;
            NotifyInterrupted();
            break;
        case FilePacketType::kAllReceived:
            // An all-received outside the active state is swallowed: true tells the caller to
            // stop, and nothing changes.
            if (state_ != active) return true;
            state_ = done;
            NotifyOver();
            break;
        case FilePacketType::kError:
            state_ = kError;
            NotifyError();
            break;
        default:
            return false;
    }
    // Virtual, so a sender also drops its pending block requests.
    Close();
    return true;
}

// With peerUser_ at 0, FromPeer rejects later packets. fd_ becomes -1 so that the destructor does
// not close the same number again, which may by then belong to another file.
void FileTransfer::Close() {
    engine_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = kClosed;
    ownUser_ = 0;
    peerUser_ = 0;
}

void FileTransfer::NotifyNew(uint32_t size) {
    if (engine_)
        engine_->Post({CFileCtrl::Notice::kNew, handle_, Sending(), path_, size, ownUser_, peerUser_});
}
void FileTransfer::NotifyStart() {
    if (engine_) engine_->Post({CFileCtrl::Notice::kStart, handle_, Sending()});
}
void FileTransfer::NotifyProgress(int percent, uint32_t rate) {
    if (engine_) {
        CFileCtrl::Notice n{CFileCtrl::Notice::kProgress, handle_, Sending()};
        n.percent = percent;
        n.rate = rate;
        engine_->Post(std::move(n));
    }
}
void FileTransfer::NotifyRefused() {
    if (engine_) engine_->Post({CFileCtrl::Notice::kRefused, handle_, Sending()});
}
void FileTransfer::NotifyInterrupted() {
    if (engine_) engine_->Post({CFileCtrl::Notice::kInterrupted, handle_, Sending()});
}
void FileTransfer::NotifyOver() {
    if (engine_) engine_->Post({CFileCtrl::Notice::kOver, handle_, Sending()});
}
void FileTransfer::NotifyError() {
    if (engine_) engine_->Post({CFileCtrl::Notice::kError, handle_, Sending()});
}

}  // namespace filexfer
