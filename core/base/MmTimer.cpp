#include "base/MmTimer.h"

#include <memory>

#include "sys/TimerThread.h"

MmTimer::~MmTimer() {
    Stop();
}

int MmTimer::Start(uint32_t periodMs, Callback callback, void* userData) {
    if (!callback) return -1;
    Stop();
    // A tick holds back until the id is stored, so that a callback which stops its own timer finds it
    // running even when the first tick comes before Start returns.
    auto published = std::make_shared<std::atomic<bool>>(false);
    uint32_t id = plat::TimerThread::Instance().SetPeriodic(
        periodMs, [this, callback, userData, published](uint32_t timerId) {
            published->wait(false);
            callback(timerId, this, userData);
        });
    if (id == 0) return -1;
    timerId_ = id;
    published->store(true);
    published->notify_all();
    return 0;
}

int MmTimer::Stop() {
    uint32_t id = timerId_.exchange(0);
    if (id == 0) return -1;
    plat::TimerThread::Instance().Kill(id);
    return 0;
}
