#pragma once
// A thread that runs the tasks posted to it, one at a time, in posting order.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "sys/Export.h"
#include "sys/Thread.h"

namespace plat {

class PLATFORM_API WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    bool Start(std::string name, ThreadPriority priority = ThreadPriority::Normal);
    // Queues a task; false (the task is dropped) when the worker is not running or is stopping.
    bool Post(std::function<void()> task);
    // Runs the task on the worker and waits for it; runs it at once when called on the worker itself.
    // False when the worker is not running.
    bool Send(std::function<void()> task);
    // Lets the tasks already queued run, then ends the thread. Called on the worker itself it only
    // asks the loop to end after the current task.
    void Stop();
    bool IsCurrent() const { return thread_.IsCurrent(); }
    bool Running();
    size_t Pending();

private:
    void Loop();

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;
    bool stopping_ = false;
    Thread thread_;
};

}  // namespace plat
