#include "msg/MessageThread.h"

#include <atomic>

#include "msg/MessageLoop.h"

namespace plat::ui {
namespace {

class WorkerPump final : public MessagePump {
public:
    explicit WorkerPump(WorkerThread& worker) : worker_(worker) {}
    bool Post(std::function<void()> task) override { return worker_.Post(std::move(task)); }

private:
    WorkerThread& worker_;
};

}  // namespace

MessageThread::~MessageThread() {
    Stop();
}

bool MessageThread::Start(std::string name, ThreadPriority priority) {
    if (Loop()) return false;
    if (!worker_.Start(std::move(name), priority)) return false;
    auto loop = std::make_shared<MessageLoop>(std::make_unique<WorkerPump>(worker_));
    worker_.Send([loop] { loop->BindToCurrentThread(); });
    std::lock_guard lk(loopLock_);
    loop_ = std::move(loop);
    return true;
}

std::shared_ptr<MessageLoop> MessageThread::Loop() const {
    std::lock_guard lk(loopLock_);
    return loop_;
}

void MessageThread::Stop() {
    std::shared_ptr<MessageLoop> loop = Loop();
    if (!loop) return;
    loop->Close();
    // The messages still queued run first; meanwhile this thread serves what they send to it.
    auto drained = std::make_shared<std::atomic<bool>>(false);
    if (!worker_.IsCurrent() && worker_.Post([drained] { *drained = true; })) {
        WaitWithMessages([&] { return drained->load(); }, kInfinite);
    }
    worker_.Stop();
    std::lock_guard lk(loopLock_);
    loop_.reset();
}

Hwnd MessageThread::CreateTarget() {
    std::shared_ptr<MessageLoop> loop = Loop();
    return loop ? plat::ui::CreateTarget(loop) : Hwnd{};
}

HeadlessUiPump::HeadlessUiPump() {
    thread_.Start("ui-headless");
    previous_ = SetUiLoop(thread_.Loop());
}

HeadlessUiPump::~HeadlessUiPump() {
    SetUiLoop(std::move(previous_));
    thread_.Stop();
}

}  // namespace plat::ui
