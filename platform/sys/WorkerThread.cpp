/*
 * Runs queued tasks in order on one thread. Post appends to the queue, Send posts and waits for
 * completion, and Loop takes tasks from the front. Stop refuses new tasks but lets Loop finish
 * those already queued before the thread ends.
 */
#include "sys/WorkerThread.h"

#include <memory>

namespace plat {

WorkerThread::~WorkerThread() {
    Stop();
}

bool WorkerThread::Start(std::string name, ThreadPriority priority) {
    {
        std::lock_guard lk(m_);
        if (running_) return false;
        running_ = true;
        stopping_ = false;
    }
    // Thread::Start refuses while the old thread is still joinable, even if its Loop has returned.
    thread_.Join();  // a previous run's thread, if any
    return thread_.Start(std::move(name), priority, [this] { Loop(); });
}

bool WorkerThread::Post(std::function<void()> task) {
    {
        std::lock_guard lk(m_);
        if (!running_ || stopping_) return false;
        tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
    return true;
}

bool WorkerThread::Send(std::function<void()> task) {
    // Queuing here would deadlock: the worker would wait for a task that it alone can run.
    if (IsCurrent()) {
        task();
        return true;
    }
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    bool posted = Post([task = std::move(task), done] {
        task();
        std::lock_guard lk(done->m);
        done->done = true;
        done->cv.notify_all();
    });
    if (!posted) return false;
    std::unique_lock lk(done->m);
    done->cv.wait(lk, [&] { return done->done; });
    return true;
}

void WorkerThread::Stop() {
    {
        std::lock_guard lk(m_);
        if (!running_) return;
        stopping_ = true;
    }
    cv_.notify_all();
    // A task that calls Stop cannot join its own thread; Loop ends after the queue is drained.
    if (!IsCurrent()) thread_.Join();
}

bool WorkerThread::Running() {
    std::lock_guard lk(m_);
    return running_ && !stopping_;
}

size_t WorkerThread::Pending() {
    std::lock_guard lk(m_);
    return tasks_.size();
}

void WorkerThread::Loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lk(m_);
            cv_.wait(lk, [this] { return stopping_ || !tasks_.empty(); });
            // Emptiness is tested before stopping_ matters, so accepted tasks still run and a
            // waiting Send is released.
            if (tasks_.empty()) {
                running_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace plat
