#pragma once
// A worker thread with a message queue: the home of targets that belong to a thread with a message loop
// but no window. The headless UI pump is one of these serving as the UI thread, for tests without a
// display.
#include <memory>
#include <mutex>
#include <string>

#include "msg/MessageRegistry.h"
#include "sys/Export.h"
#include "sys/Thread.h"
#include "sys/WorkerThread.h"

namespace plat::ui {

class MessageLoop;

class PLATFORM_API MessageThread {
public:
    MessageThread() = default;
    ~MessageThread();
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

    bool Start(std::string name, ThreadPriority priority = ThreadPriority::Normal);
    // Closes the loop (waiting senders return 0, later posts are dropped), lets the messages already
    // queued run, serving what they send to the calling thread meanwhile, and ends the thread.
    void Stop();
    // A target served by this thread; null handle when not running.
    Hwnd CreateTarget();
    std::shared_ptr<MessageLoop> Loop() const;
    bool IsCurrent() const { return worker_.IsCurrent(); }

private:
    WorkerThread worker_;
    mutable std::mutex loopLock_;  // Loop() and CreateTarget() may run on any thread while Stop() runs
    std::shared_ptr<MessageLoop> loop_;
};

// Installs a worker thread as the UI thread for as long as it lives, then restores the previous UI loop.
class PLATFORM_API HeadlessUiPump {
public:
    HeadlessUiPump();
    ~HeadlessUiPump();
    HeadlessUiPump(const HeadlessUiPump&) = delete;
    HeadlessUiPump& operator=(const HeadlessUiPump&) = delete;
    MessageThread& Thread() { return thread_; }

private:
    MessageThread thread_;
    std::shared_ptr<MessageLoop> previous_;
};

}  // namespace plat::ui
