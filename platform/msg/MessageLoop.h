#pragma once
// The message loop of one thread: posted work runs through the thread's pump in order; sent calls wait in
// a queue that the thread also serves while it itself waits, so threads sending to each other never deadlock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "msg/MessageRegistry.h"
#include "sys/Export.h"
#include "sys/Thread.h"

namespace plat::ui {

// What runs a thread's posted work: the wxWidgets event loop, or a worker thread's task queue.
class PLATFORM_API MessagePump {
public:
    virtual ~MessagePump() = default;
    // Queues a task to run on the pump's thread after those queued before it. False when the pump no
    // longer runs (the task is dropped).
    virtual bool Post(std::function<void()> task) = 0;
};

// A call made with a wait: claimed by the loop thread before it runs, or cancelled by the caller or by
// the loop's closing before that; once cancelled it never runs.
class PLATFORM_API SentCall {
public:
    explicit SentCall(std::function<intptr_t()> fn);
    enum class State { Queued, Running, Done, Cancelled };

    // Runs the call on the calling thread unless it was cancelled; wakes the sender.
    void Execute();
    // Cancels a call that has not started. Returns the state it was found in.
    State CancelIfQueued();
    // Waits until the call is done or cancelled, or until the deadline (steady clock); serves the calling
    // thread's own sent calls meanwhile. True when it finished (done or cancelled).
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    bool WaitForever();
    State GetState();
    intptr_t Result();

private:
    bool Finished() { return state_ == State::Done || state_ == State::Cancelled; }

    std::mutex m_;
    State state_ = State::Queued;
    intptr_t result_ = 0;
    std::function<intptr_t()> fn_;
    std::shared_ptr<struct Waker> sender_;
};

class PLATFORM_API MessageLoop : public std::enable_shared_from_this<MessageLoop> {
public:
    // Runs a posted window message: target is what the poster handed over, message.payload points at the
    // item's payload for the length of the call.
    using Deliver = void (*)(void* target, const Message& message);

    explicit MessageLoop(std::unique_ptr<MessagePump> pump);
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // Makes the calling thread the loop's thread. Called once, on that thread, before the loop is used;
    // the loop must be owned by a shared_ptr.
    void BindToCurrentThread();
    bool IsCurrentThread() const;
    // Queues posted work. False (dropped) once the loop is closed.
    bool Post(std::function<void()> task);
    // Queues a window message in the same order as posted work, without a function object of its own:
    // deliver(target.get(), message) runs on the loop thread. False (dropped) once the loop is closed.
    bool PostMessage(std::shared_ptr<void> target, Deliver deliver, const Message& message, Payload payload);
    // Queues a sent call and wakes the loop thread. False (the call is cancelled) once closed.
    bool Send(const std::shared_ptr<SentCall>& call);
    // Runs the sent calls waiting for this loop; on the loop thread only.
    void RunSentCalls();
    // Stops taking work: calls still waiting are cancelled (their senders return), later posts and sends
    // fail. The pump is released.
    void Close();
    bool IsClosed();

    // The loop bound to the calling thread, if any and still open.
    static std::shared_ptr<MessageLoop> Current();

private:
    // Posted work and messages wait in the loop's own ring; the pump gets one task that runs them while
    // none is waiting in it, so a message costs no function object and no pump hand-off of its own.
    struct PostedItem {
        Deliver deliver = nullptr;  // null: task
        std::shared_ptr<void> target;
        Message message{};
        Payload payload;
        std::function<void()> task;
    };
    bool Enqueue(PostedItem item);
    bool EnqueueLocked(PostedItem item);  // m_ held
    // Runs posted items one by one in order (the pump's task).
    void RunPosted();
    // Makes sure a RunPosted task waits in the pump; false when none can (m_ held).
    bool QueueRunnerLocked();

    std::mutex m_;
    std::unique_ptr<MessagePump> pump_;
    std::vector<PostedItem> posted_;  // ring: postedHead_ and postedCount_ under m_
    size_t postedHead_ = 0;
    size_t postedCount_ = 0;
    bool runnerQueued_ = false;  // a RunPosted task waits in the pump
    // Items RunPosted has taken from the ring and not yet run, in order; on the loop thread only.
    static constexpr size_t kItemsPerTake = 64;
    std::vector<PostedItem> taken_;
    size_t takenNext_ = 0;
    std::deque<std::shared_ptr<SentCall>> sent_;
    std::atomic<std::thread::id> thread_{};
    std::shared_ptr<struct Waker> waker_;
    bool closed_ = false;
};

// The loop of the UI thread, served by an installed pump (the wxWidgets one, or a headless worker in
// tests). Null while none is installed.
PLATFORM_API std::shared_ptr<MessageLoop> UiLoop();
// Installs the UI loop and returns the previous one (which the caller closes when it is done with it).
PLATFORM_API std::shared_ptr<MessageLoop> SetUiLoop(std::shared_ptr<MessageLoop> loop);
// True on the thread that serves the installed UI loop.
PLATFORM_API bool IsUiThread();

// Waits until ready() is true or timeoutMs has passed (plat::kInfinite: no limit), serving the sent
// calls of the calling thread's loop meanwhile. This is how a loop thread waits for a worker that may
// send to it. ready() is checked after every sent call and at least every millisecond.
PLATFORM_API bool WaitWithMessages(const std::function<bool()>& ready, uint32_t timeoutMs);

// Joins thread, serving the calling thread's sent calls until it has ended (a worker that sends to the
// joining thread while it ends cannot deadlock it). From the thread itself it only lets go (Thread::Join).
PLATFORM_API void JoinWithMessages(Thread& thread);

}  // namespace plat::ui
