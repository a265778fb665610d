/*
 * Checks packets on the thread that delivers them and handles them on the target's thread.
 * Requests follow each other in a chain: a poll list or a changed poll asks for details, stored
 * details ask for results, and results are applied to the stored poll before the window is told.
 * Attach has to come before the first OnReceive, which posts to the target set there.
 */
#include "PollClientCore.h"

#include "base/ByteOrder.h"

namespace ballot {

PollClientCore::PollClientCore() = default;

PollClientCore::~PollClientCore() {
    // The handler captures this, so it is removed before the object goes away.
    if (target_) plat::ui::SetHandler(target_, kMsgPollPacket, {});
}

void PollClientCore::Attach(plat::ui::Hwnd target, PollNotices* notices) {
    target_ = target;
    notices_ = notices;
    plat::ui::SetHandler(target, kMsgPollPacket, [this](plat::ui::WPARAM size, plat::ui::LPARAM data) {
        HandlePacket({reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size)});
        return plat::ui::LRESULT{0};
    });
}

void PollClientCore::SetUser(int user, bool isChair) {
    user_ = user;
    chair_ = isChair;
}

int PollClientCore::OnReceive(const void* data, unsigned len, int userId) {
    if (!data || len < kHeaderSize || len > kMaxReceived) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The packet states its own length at offset 4, least significant byte first; a packet that
    // disagrees with len, or arrives for another user, is dropped.
    if (GetLE32(bytes + 4) != len || userId != user_) return -1;
    return plat::ui::PostMessage(target_, kMsgPollPacket, len, plat::ui::CopyPayload(bytes, len)) ? 0 : -1;
}

void PollClientCore::EnterMeeting(int meeting) {
    meeting_ = meeting;
    // Emptied before the list is asked for, so results still arriving for an earlier poll find no
    // record and are ignored.
    store_.clear();
    Send(BuildListRequest(user_, meeting));
}

void PollClientCore::HandlePacket(std::span<const uint8_t> packet) {
    ByteReader in(packet.data(), packet.size());
    const uint32_t type = in.LE32();
    // Skips the length that OnReceive has compared. Which of the next two words holds the poll id
    // depends on the type: the change notices use offset 12, the time error offset 8.
    in.Skip(4);
    const uint32_t at8 = in.LE32();
    const uint32_t at12 = in.LE32();
    switch (type) {
        case kPollChanged:
            if (in.Ok()) Send(BuildPollRequest(kDetailsRequest, user_, at12));
            break;
        case kVotesChanged:
            if (in.Ok()) Send(BuildPollRequest(kResultsRequest, user_, at12));
            break;
        case kPollList: {
            const uint32_t count = in.LE32();
            in.Skip(12);
            // The count comes from the packet, so the loop also stops when the data runs out: a
            // count of 1000 followed by three ids sends three requests.
            for (uint32_t i = 0; i < count && in.Ok(); ++i) {
                const uint32_t id = in.LE32();
                if (in.Ok()) Send(BuildPollRequest(kDetailsRequest, user_, id));
            }
            break;
        }
        case kPollDetails:
            if (auto details = DecodePollDetails(packet)) {
                // Replaces the stored record as a whole, so the results are asked for again
                // afterwards.
                store_[details->pollId] = std::move(details->record);
                Send(BuildPollRequest(kResultsRequest, user_, details->pollId));
            }
            break;
        case kPollResults:
            if (auto results = ReadPollResults(packet)) {
                auto it = store_.find(results->pollId);
                if (it == store_.end()) break;
                ApplyResults(it->second, *results);
                if (notices_) notices_->OnPollResult(results->pollId);
            }
            break;
        case kTimeError:
            if (packet.size() >= kHeaderSize) {
                Send(BuildPollRequest(kResultsRequest, user_, at8));
                if (notices_) notices_->OnTimeError();
            }
            break;
        default:  // type 4 and unknown types
            break;
    }
}

void PollClientCore::SendLaunch(const LaunchFields& fields) {
    Send(BuildLaunch(user_, meeting_, fields));
}

void PollClientCore::SendVote(uint32_t pollId, std::span<const int32_t> indices) {
    // An empty choice sends nothing.
    if (!indices.empty()) Send(BuildVote(user_, pollId, indices));
}

void PollClientCore::SendDelete(int32_t creator, uint32_t pollId) {
    Send(BuildDelete(creator, pollId));
}

void PollClientCore::Send(const Packet& packet) {
    // Until SetSendFunc has supplied a function, packets are dropped without a sign to the caller.
    if (send_) send_(const_cast<uint8_t*>(packet.data()), static_cast<int>(packet.size()), 0);
}

}  // namespace ballot
