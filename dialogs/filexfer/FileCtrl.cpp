/*
 * Runs file transfers between users: packets, timer ticks and user calls enter here, reach the
 * transfers under lock_, and come out as notifications. Transfers queue notices through Post while
 * lock_ is held; the methods that touch them release it and then call Deliver, which runs the
 * callbacks. An incoming offer takes a separate path: HandleOffer checks it and hands it to
 * OnOffer, and a receiver is created once AcceptOffer is called. A finished transfer stays in the
 * list until OnTimer removes it or the engine closes.
 */
#include "FileCtrl.h"

#include <cstdio>

#include "FileReceiver.h"
#include "FileSender.h"
#include "sys/TimerThread.h"

namespace filexfer {

CFileCtrl::CFileCtrl(bool startTimer) {
    // The callback holds this, so the timer has to be killed before the object goes; timer_ stays
    // 0 when the owner drives OnTimer itself.
    if (startTimer) timer_ = plat::TimerThread::Instance().SetPeriodic(1000, [this](uint32_t) { OnTimer(); });
}

CFileCtrl::~CFileCtrl() {
    // Without Shutdown from the subclass the transfers go without telling their peers.
    if (timer_) plat::TimerThread::Instance().Kill(timer_);
    std::lock_guard<std::mutex> g(lock_);
    transfers_.clear();
}

void CFileCtrl::Shutdown() {
    if (timer_) plat::TimerThread::Instance().Kill(timer_);
    timer_ = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& t : transfers_) t->Abort();
        transfers_.clear();
    }
    // The transfers are gone by now, but their notices carry copies of the data and can still be
    // delivered.
    Deliver();
}

size_t CFileCtrl::TransferCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return transfers_.size();
}

// Counts upwards, passing over 0 and the handles of live transfers when the counter has wrapped
// past UINT32_MAX. Packets are routed by handle, so two live transfers must not share one.
uint32_t CFileCtrl::NewHandle() {
    for (;;) {
        const uint32_t h = nextHandle_++;
        if (h == 0) continue;
        bool used = false;
        for (const auto& t : transfers_) used = used || t->Handle() == h;
        if (!used) return h;
    }
}

bool CFileCtrl::Receiving(uint32_t peerUser, uint32_t peerHandle) const {
    for (const auto& t : transfers_)
        if (!t->Sending() && t->PeerUser() == peerUser && t->PeerHandle() == peerHandle) return true;
    return false;
}

int CFileCtrl::SendFile(uint32_t ownUser, uint32_t peerUser) {
    if (ownUser == 0 || peerUser == 0 || ownUser == peerUser) return 0;
    const std::string path = ChooseFileToSend();
    return path.empty() ? 0 : SendFile(ownUser, peerUser, path);
}

int CFileCtrl::SendFile(uint32_t ownUser, uint32_t peerUser, const std::string& path) {
    if (ownUser == 0 || peerUser == 0 || ownUser == peerUser) return 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto sender = std::make_unique<FileSender>(this, NewHandle());
        if (!sender->Open(path, ownUser, peerUser, 0, true)) return 0;
        transfers_.push_back(std::move(sender));
        transfers_.back()->Start();
    }
    Deliver();
    return 1;
}

// Offers are split off first because no transfer exists for them yet. Other packets go to the
// transfer whose handle and own user both match the destination; checking the sender is left to
// that transfer's OnPacket. payload points into data and lasts no longer than it.
void CFileCtrl::OnRecv(const uint8_t* data, uint32_t length, uint32_t sender) {
    FilePacketHeader h;
    const uint8_t* payload = nullptr;
    if (!ParseFilePacket(data, length, &h, &payload)) return;
    if (h.type == FilePacketType::kOffer) {
        HandleOffer(h, payload, sender);
        return;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& t : transfers_)
            if (t->Handle() == h.destHandle && t->OwnUser() == h.destUser && t->OwnUser() != 0) {
                t->OnPacket(h, payload, sender);
                break;
            }
    }
    Deliver();
}

void CFileCtrl::HandleOffer(const FilePacketHeader& h, const uint8_t* payload, uint32_t sender) {
    // The offer must come from the user it names, with a handle, a size below 2 GB, the block count of
    // that size and a plain file name.
    if (sender == 0 || h.sourceUser != sender || h.destUser == 0 || h.destUser == sender ||
        h.sourceHandle == 0)
        return;
    // A size of 1,500 must come with 2 blocks. The receiver later takes both numbers as they are
    // for its block range and write offsets.
    if (h.word32 > kMaxFileSize || h.word28 != BlockCount(h.word32)) return;
    const auto name = PlainOfferName(payload, h.payloadLength);
    if (!name) return;
    {
        // A second copy of an offer that is already being received is not asked about again.
        std::lock_guard<std::mutex> g(lock_);
        if (Receiving(sender, h.sourceHandle)) return;
    }
    // Called after lock_ is released: an override may answer at once, and AcceptOffer locks the
    // same non-recursive mutex.
    OnOffer({sender, h.destUser, h.sourceHandle, h.word28, h.word32, *name});
}

bool CFileCtrl::AcceptOffer(const FileOffer& offer, const std::string& savePath) {
    bool ok = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Checked again because two copies of an offer can both reach OnOffer before the first is
        // accepted.
        if (Receiving(offer.fromUser, offer.fromHandle)) return false;
        auto receiver = std::make_unique<FileReceiver>(this, NewHandle());
        if (receiver->Open(savePath, offer.toUser, offer.fromUser, offer.fromHandle, false)) {
            // The header is rebuilt from the offer and fed through OnPacket, which gives the new
            // receiver its block count and size. It reads no payload for an offer, so null will
            // do. Start has to follow, as it requests blocks at once.
            FilePacketHeader h;
            h.type = FilePacketType::kOffer;
            h.sourceHandle = offer.fromHandle;
            h.destHandle = 0;
            h.sourceUser = offer.fromUser;
            h.destUser = offer.toUser;
            h.word28 = offer.blocks;
            h.word32 = offer.size;
            receiver->OnPacket(h, nullptr, offer.fromUser);
            transfers_.push_back(std::move(receiver));
            transfers_.back()->Start();
            ok = true;
        }
    }
    Deliver();
    return ok;
}

void CFileCtrl::RefuseOffer(const FileOffer& offer) {
    FilePacketHeader h;
    h.type = FilePacketType::kRefuse;
    h.destHandle = offer.fromHandle;
    h.sourceUser = offer.toUser;
    h.destUser = offer.fromUser;
    const std::vector<uint8_t> packet = BuildFilePacket(h);
    // Three copies, so the refusal still arrives when one or two are lost.
    for (int i = 0; i < 3; ++i)
        SendPacket(packet.data(), static_cast<uint32_t>(packet.size()), offer.fromUser);
}

void CFileCtrl::CancelTransfer(uint32_t handle) {
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& t : transfers_)
            if (t->Handle() == handle) {
                // The entry stays in the list; OnTimer erases it once IsFinished says so.
                t->Abort();
                break;
            }
    }
    Deliver();
}

void CFileCtrl::OnTimer() {
    {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if ((*it)->IsFinished()) {
                // erase invalidates the iterator, so the loop must stop here. With A running, B
                // finished and C running, A ticks, B goes, and C waits for the next second.
                transfers_.erase(it);
                break;
            }
            (*it)->Tick();
        }
    }
    Deliver();
}

void CFileCtrl::SetOfferTitle(const std::string& format) {
    std::lock_guard<std::mutex> g(lock_);
    offerTitle_ = format;
}

std::string CFileCtrl::OfferTitle(uint32_t user) const {
    std::string title;
    {
        std::lock_guard<std::mutex> g(lock_);
        title = offerTitle_;
    }
    // The format comes from a language file: only its %d is filled, nothing else is read as a format.
    const size_t at = title.find("%d");
    if (at != std::string::npos) title.replace(at, 2, std::to_string(user));
    return title;
}

void CFileCtrl::Post(Notice notice) {
    std::lock_guard<std::mutex> g(noticeLock_);
    notices_.push_back(std::move(notice));
}

// deliverLock_ is held for the whole drain, so notices are shown in the order they were posted
// even when several threads arrive here. It is not recursive: a notification must not call
// SendFile, CancelTransfer or another method that ends in Deliver.
void CFileCtrl::Deliver() {
    std::lock_guard<std::mutex> order(deliverLock_);
    for (;;) {
        Notice n;
        {
            std::lock_guard<std::mutex> g(noticeLock_);
            if (notices_.empty()) return;
            n = std::move(notices_.front());
            // noticeLock_ is released before the callback, so other notices can be posted
            // meanwhile; the loop picks them up.
            notices_.pop_front();
        }
        switch (n.kind) {
            case Notice::kNew:
                OnNewTransfer(n.handle, n.path, n.size, n.ownUser, n.peerUser, n.sending);
                break;
            case Notice::kStart:
                OnTransferStart(n.handle, n.sending);
                break;
            case Notice::kProgress:
                OnTransferProgress(n.handle, n.percent, n.rate, n.sending);
                break;
            case Notice::kRefused:
                OnTransferRefused(n.handle, n.sending);
                break;
            case Notice::kInterrupted:
                OnTransferInterrupted(n.handle, n.sending);
                break;
            case Notice::kOver:
                OnTransferOver(n.handle, n.sending);
                break;
            case Notice::kError:
                OnTransferError(n.handle, n.sending);
                break;
        }
    }
}

void CFileCtrl::OnNewTransfer(uint32_t handle, const std::string& path, uint32_t, uint32_t ownUser,
                              uint32_t peerUser, bool sending) {
    std::printf(sending ? "send id %u,filename %s,sendid %u,accpid %u\n"
                        : "accp id %u,filename %s,sendid %u,accpid %u\n",
                handle, path.c_str(), ownUser, peerUser);
}
void CFileCtrl::OnTransferStart(uint32_t handle, bool sending) {
    std::printf(sending ? "send start id:%u\n" : "Accp start id:%u\n", handle);
}
void CFileCtrl::OnTransferProgress(uint32_t handle, int percent, uint32_t rate, bool sending) {
    std::printf(sending ? "send id %u,%d,%u\n" : "accp id %u,%d,%u\n", handle, percent, rate);
}
void CFileCtrl::OnTransferRefused(uint32_t handle, bool sending) {
    if (sending) std::printf("send refused %u\n", handle);
}
void CFileCtrl::OnTransferInterrupted(uint32_t handle, bool sending) {
    std::printf(sending ? "send intted %u\n" : "accp intted %u\n", handle);
}
void CFileCtrl::OnTransferOver(uint32_t handle, bool sending) {
    std::printf(sending ? "send over %u\n" : "accp over %u\n", handle);
}
void CFileCtrl::OnTransferError(uint32_t handle, bool sending) {
    std::printf(sending ? "send error %u\n" : "accp error %u\n", handle);
}

}  // namespace filexfer
