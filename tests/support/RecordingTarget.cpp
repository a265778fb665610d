/*
 * Collects the messages that reach a fallback handler on its own target and answers them with
 * results set beforehand. One mutex guards both records and replies, so messages can arrive on one
 * thread while a test reads copies on another.
 */
#include "support/RecordingTarget.h"

namespace plat::ui {

RecordingTarget::RecordingTarget() : handle_(CreateDirectTarget()) {
    SetFallbackHandler(handle_, [this](const Message& m) -> LRESULT {
        std::lock_guard lk(m_);
        records_.push_back(Record{m.msg, m.wParam, m.lParam, m.sent, m.payload ? *m.payload : nullptr});
        auto it = replies_.find(m.msg);
        return it == replies_.end() ? 0 : it->second;
    });
}

RecordingTarget::~RecordingTarget() {
    // The handler captures this, so the target goes before the members it uses.
    DestroyTarget(handle_);
}

void RecordingTarget::SetReply(uint32_t msg, LRESULT result) {
    std::lock_guard lk(m_);
    replies_[msg] = result;
}

std::vector<RecordingTarget::Record> RecordingTarget::Records() {
    std::lock_guard lk(m_);
    return records_;
}

std::vector<RecordingTarget::Record> RecordingTarget::RecordsOf(uint32_t msg) {
    std::lock_guard lk(m_);
    std::vector<Record> out;
    for (const auto& r : records_) {
        if (r.msg == msg) out.push_back(r);
    }
    return out;
}

void RecordingTarget::Clear() {
    std::lock_guard lk(m_);
    records_.clear();
}

}  // namespace plat::ui
