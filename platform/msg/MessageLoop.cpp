#include "msg/MessageLoop.h"

#include <condition_variable>
#include <exception>

#include "sys/Sync.h"

namespace plat::ui {

// One per thread: a latch that a thread waiting in a send or in WaitWithMessages sleeps on; set when a
// call it sent finishes or when a call is sent to its own loop.
struct Waker {
    std::mutex m;
    std::condition_variable cv;
    bool signalled = false;

    void Signal() {
        {
            std::lock_guard lk(m);
            signalled = true;
        }
        cv.notify_all();
    }
    // Sleeps until signalled or the deadline; consumes the signal.
    void SleepUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lk(m);
        cv.wait_until(lk, deadline, [this] { return signalled; });
        signalled = false;
    }
};

namespace {

const std::shared_ptr<Waker>& ThisThreadWaker() {
    thread_local std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    return waker;
}

thread_local std::weak_ptr<MessageLoop> tlsLoop;

std::mutex uiMutex;
std::shared_ptr<MessageLoop> uiLoop;

using SteadyTime = std::chrono::steady_clock::time_point;

SteadyTime DeadlineAfter(uint32_t timeoutMs) {
    if (timeoutMs == kInfinite) return SteadyTime::max();
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

}  // namespace

SentCall::SentCall(std::function<intptr_t()> fn) : fn_(std::move(fn)), sender_(ThisThreadWaker()) {}

void SentCall::Execute() {
    {
        std::lock_guard lk(m_);
        if (state_ != State::Queued) return;
        state_ = State::Running;
    }
    intptr_t r = 0;
    std::exception_ptr failure;
    try {
        r = fn_();
    } catch (...) {
        failure = std::current_exception();  // the sender still gets its answer (0) before this goes on
    }
    {
        std::lock_guard lk(m_);
        result_ = r;
        state_ = State::Done;
        fn_ = nullptr;  // whatever the call captured is released here, on the loop thread
    }
    sender_->Signal();
    if (failure) std::rethrow_exception(failure);
}

SentCall::State SentCall::CancelIfQueued() {
    State found;
    {
        std::lock_guard lk(m_);
        found = state_;
        if (state_ != State::Queued) return found;
        state_ = State::Cancelled;
    }
    sender_->Signal();
    return found;
}

bool SentCall::WaitUntil(SteadyTime deadline) {
    for (;;) {
        if (auto loop = MessageLoop::Current()) loop->RunSentCalls();
        {
            std::lock_guard lk(m_);
            if (Finished()) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ThisThreadWaker()->SleepUntil(deadline);
    }
}

bool SentCall::WaitForever() {
    return WaitUntil(SteadyTime::max());
}

SentCall::State SentCall::GetState() {
    std::lock_guard lk(m_);
    return state_;
}

intptr_t SentCall::Result() {
    std::lock_guard lk(m_);
    return result_;
}

MessageLoop::MessageLoop(std::unique_ptr<MessagePump> pump) : pump_(std::move(pump)) {}

MessageLoop::~MessageLoop() {
    Close();
}

void MessageLoop::BindToCurrentThread() {
    {
        std::lock_guard lk(m_);
        thread_ = std::this_thread::get_id();
        waker_ = ThisThreadWaker();
    }
    tlsLoop = weak_from_this();
}

bool MessageLoop::IsCurrentThread() const {
    return thread_ == std::this_thread::get_id();
}

bool MessageLoop::Post(std::function<void()> task) {
    PostedItem item;
    item.task = std::move(task);
    return Enqueue(std::move(item));
}

bool MessageLoop::PostMessage(std::shared_ptr<void> target, Deliver deliver, const Message& message,
                              Payload payload) {
    PostedItem item;
    item.deliver = deliver;
    item.target = std::move(target);
    item.message = message;
    item.payload = std::move(payload);
    return Enqueue(std::move(item));
}

bool MessageLoop::Enqueue(PostedItem item) {
    std::lock_guard lk(m_);
    return EnqueueLocked(std::move(item));
}

bool MessageLoop::EnqueueLocked(PostedItem item) {
    if (closed_ || !pump_) return false;
    if (postedCount_ == posted_.size()) {
        // Full: the ring doubles (its size stays a power of two), its items moved to the front in order.
        std::vector<PostedItem> grown(posted_.empty() ? 64 : posted_.size() * 2);
        for (size_t i = 0; i < postedCount_; ++i)
            grown[i] = std::move(posted_[(postedHead_ + i) & (posted_.size() - 1)]);
        posted_.swap(grown);
        postedHead_ = 0;
    }
    posted_[(postedHead_ + postedCount_) & (posted_.size() - 1)] = std::move(item);
    ++postedCount_;
    if (!QueueRunnerLocked()) {
        --postedCount_;
        posted_[(postedHead_ + postedCount_) & (posted_.size() - 1)] = PostedItem{};
        return false;
    }
    return true;
}

bool MessageLoop::QueueRunnerLocked() {
    if (runnerQueued_) return true;
    if (closed_ || !pump_) return false;
    auto self = weak_from_this().lock();
    runnerQueued_ = self && pump_->Post([self = std::move(self)] { self->RunPosted(); });
    return runnerQueued_;
}

void MessageLoop::RunPosted() {
    // Up to this many items per task, so that the pump's other events get their turn.
    constexpr int kItemsPerTask = 256;
    {
        std::lock_guard lk(m_);
        runnerQueued_ = false;
    }
    for (int n = 0;; ++n) {
        if (takenNext_ == taken_.size()) {
            taken_.clear();
            takenNext_ = 0;
            std::lock_guard lk(m_);
            if (postedCount_ == 0) return;
            // The pump comes back for the rest later; a closed loop has no pump to come back through, so
            // what was posted before it closed runs now.
            if (n == kItemsPerTask && QueueRunnerLocked()) return;
            // Items move to this thread's side in runs, a lock for each run rather than for each item.
            const size_t count = postedCount_ < kItemsPerTake ? postedCount_ : kItemsPerTake;
            for (size_t i = 0; i < count; ++i) {
                taken_.push_back(std::move(posted_[postedHead_]));
                postedHead_ = (postedHead_ + 1) & (posted_.size() - 1);
            }
            postedCount_ -= count;
            // A handler that runs a nested event loop finds the items after its own served there.
            if (count > 1 || postedCount_ > 0) QueueRunnerLocked();
        } else if (n == kItemsPerTask) {
            std::lock_guard lk(m_);
            if (QueueRunnerLocked()) return;
        }
        // Moved out first: a nested event loop of its handler goes on with the items after it.
        PostedItem item = std::move(taken_[takenNext_++]);
        if (item.deliver) {
            item.message.payload = item.payload ? &item.payload : nullptr;
            item.deliver(item.target.get(), item.message);
        } else if (item.task) {
            item.task();
        }
    }
}

bool MessageLoop::Send(const std::shared_ptr<SentCall>& call) {
    std::shared_ptr<Waker> waker;
    bool queued = false;
    {
        std::lock_guard lk(m_);
        if (!closed_ && pump_) {
            sent_.push_back(call);
            waker = waker_;
            // The loop runs the queue after what was posted before, when its thread is in its event loop;
            // the waker reaches it when it is waiting inside a send or WaitWithMessages.
            PostedItem runner;
            runner.task = [weak = weak_from_this()] {
                if (auto self = weak.lock()) self->RunSentCalls();
            };
            queued = EnqueueLocked(std::move(runner));
            if (!queued) sent_.pop_back();
        }
    }
    if (!queued) {
        call->CancelIfQueued();
        return false;
    }
    if (waker) waker->Signal();
    return true;
}

void MessageLoop::RunSentCalls() {
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard lk(m_);
            if (sent_.empty() || !IsCurrentThread()) return;
            call = std::move(sent_.front());
            sent_.pop_front();
        }
        call->Execute();
    }
}

void MessageLoop::Close() {
    std::deque<std::shared_ptr<SentCall>> waiting;
    std::unique_ptr<MessagePump> pump;
    {
        std::lock_guard lk(m_);
        closed_ = true;
        waiting.swap(sent_);
        pump = std::move(pump_);
    }
    for (auto& call : waiting) call->CancelIfQueued();
    pump.reset();  // released outside the lock
}

bool MessageLoop::IsClosed() {
    std::lock_guard lk(m_);
    return closed_;
}

std::shared_ptr<MessageLoop> MessageLoop::Current() {
    auto loop = tlsLoop.lock();
    if (!loop || loop->IsClosed() || !loop->IsCurrentThread()) return nullptr;
    return loop;
}

std::shared_ptr<MessageLoop> UiLoop() {
    std::lock_guard lk(uiMutex);
    return uiLoop;
}

std::shared_ptr<MessageLoop> SetUiLoop(std::shared_ptr<MessageLoop> loop) {
    std::lock_guard lk(uiMutex);
    std::swap(uiLoop, loop);
    return loop;
}

bool IsUiThread() {
    auto loop = UiLoop();
    return loop && loop->IsCurrentThread();
}

bool WaitWithMessages(const std::function<bool()>& ready, uint32_t timeoutMs) {
    const SteadyTime deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        if (auto loop = MessageLoop::Current()) loop->RunSentCalls();
        if (ready()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        ThisThreadWaker()->SleepUntil(std::min(deadline, now + std::chrono::milliseconds(1)));
    }
}

void JoinWithMessages(Thread& thread) {
    if (!thread.IsCurrent()) WaitWithMessages([&thread] { return thread.Ended(); }, kInfinite);
    thread.Join();
}

}  // namespace plat::ui
