/*
 * Gives a worker thread a message loop by posting the loop's work to the worker as tasks. Start
 * binds the loop to the thread before it returns; Stop closes the loop before it ends the thread.
 * HeadlessUiPump installs such a loop as the UI loop and puts the previous one back before
 * stopping its thread.
 */
#include "ui/MessageThread.h"

#include <atomic>

#include "ui/MessageLoop.h"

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

MessageThread::~MessageThread() { Stop(); }

bool MessageThread::Start(std::string name, ThreadPriority priority) {
    if (loop_) return false;
    if (!worker_.Start(std::move(name), priority)) return false;
    loop_ = std::make_shared<MessageLoop>(std::make_unique<WorkerPump>(worker_));
    worker_.Send([loop = loop_] { loop->BindToCurrentThread(); });
    return true;
}

void MessageThread::Stop() {
    if (!loop_) return;
    loop_->Close();
    // The messages still queued run first; meanwhile this thread serves what they send to it.
    auto drained = std::make_shared<std::atomic<bool>>(false);
    // Tasks run in posting order, so the flag turns true only after the earlier ones; on the
    // worker itself this wait would block the task it waits for.
    if (!worker_.IsCurrent() && worker_.Post([drained] { *drained = true; })) {
        WaitWithMessages([&] { return drained->load(); }, kInfinite);
    }
    worker_.Stop();
    loop_.reset();
}

Hwnd MessageThread::CreateTarget() { return loop_ ? plat::ui::CreateTarget(loop_) : Hwnd{}; }

HeadlessUiPump::HeadlessUiPump() {
    thread_.Start("ui-headless");
    previous_ = SetUiLoop(thread_.Loop());
}

HeadlessUiPump::~HeadlessUiPump() {
    SetUiLoop(std::move(previous_));
    thread_.Stop();
}

}  // namespace plat::ui
