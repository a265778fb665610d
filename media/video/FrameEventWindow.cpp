/*
 * Keeps recent send decisions by tick and derives a quantizer step from the ratio of sent to
 * dropped frames.
 */
#include "video/FrameEventWindow.h"

namespace video {

void FrameEventWindow::Add(uint32_t tick, bool sent) {
    std::lock_guard hold(lock_);
    events_.emplace(tick, sent);
    // Older than the span: the tick difference (wrapping like the tick) exceeds it.
    for (auto it = events_.begin(); it != events_.end();) {
        if (tick - it->first > kSpanMs) {
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
}

int FrameEventWindow::Step(int q) {
    std::lock_guard hold(lock_);
    if (events_.size() < 10) return q;
    int sent = 0, dropped = 0;
    for (const auto& [tick, wasSent] : events_) (wasSent ? sent : dropped)++;
    // With 10 dropped, 94 or more sent lower q, 80 to 93 keep it, and fewer raise it.
    if (dropped * 9.3 < sent) return q > 1 ? q - 1 : q;
    if (sent >= dropped * 8) return q;
    return q < 31 ? q + 1 : q;
}

size_t FrameEventWindow::Size() {
    std::lock_guard hold(lock_);
    return events_.size();
}

}  // namespace video
