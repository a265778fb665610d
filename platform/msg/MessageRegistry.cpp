#include "msg/MessageRegistry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "msg/MessageLoop.h"
#include "sys/TimerThread.h"

namespace plat::ui {
namespace {

constexpr uint32_t kMinTimerMs = 10;

// One running UI timer. `pending` keeps at most one WM_TIMER of it queued.
struct TimerState {
    uint32_t sysTimer = 0;
    std::atomic<bool> pending{false};
};

enum class Placement { Ui, Loop, Direct };

struct TargetRec {
    Placement placement = Placement::Ui;
    std::shared_ptr<MessageLoop> loop;
    // The handlers have a lock of their own, so that delivering a message does not contend with posting;
    // on a cache line of its own, away from the record's reference count that posting threads touch.
    alignas(64) std::mutex handlersLock;
    std::map<uint32_t, std::shared_ptr<MessageHandler>> handlers;
    std::shared_ptr<FallbackHandler> fallback;
    std::map<uintptr_t, std::shared_ptr<TimerState>> timers;  // under the registry lock
    // A call first counts itself in `running`, then checks `alive`; Remove clears `alive`, then waits for
    // `running`: either the call sees the target gone, or Remove sees the call (both sequentially
    // consistent).
    std::atomic<bool> alive{true};
    std::atomic<int> running{0};  // handler calls in progress, on any thread
};

// The targets whose handlers the calling thread is inside, innermost last.
thread_local std::vector<const TargetRec*> dispatching;

class Registry {
public:
    static Registry& Instance() {
        static Registry* registry = new Registry;  // lives until the process ends: timers may still tick
        return *registry;
    }

    Hwnd Add(Placement placement, std::shared_ptr<MessageLoop> loop) {
        auto rec = std::make_shared<TargetRec>();
        rec->placement = placement;
        rec->loop = std::move(loop);
        std::lock_guard lk(m_);
        Hwnd h{nextId_++};
        targets_.emplace(h.value, std::move(rec));
        return h;
    }

    std::shared_ptr<TargetRec> Find(Hwnd h) {
        std::lock_guard lk(m_);
        auto it = targets_.find(h.value);
        return it == targets_.end() ? nullptr : it->second;
    }

    bool Remove(Hwnd h) {
        std::shared_ptr<TargetRec> rec;
        {
            std::lock_guard lk(m_);
            auto it = targets_.find(h.value);
            if (it == targets_.end()) return false;
            rec = std::move(it->second);
            targets_.erase(it);
        }
        rec->alive = false;
        // Timer callbacks take the registry lock, so they are stopped outside it.
        std::map<uintptr_t, std::shared_ptr<TimerState>> timers;
        {
            std::lock_guard lk(m_);
            timers.swap(rec->timers);
        }
        for (auto& [id, timer] : timers) TimerThread::Instance().Kill(timer->sysTimer);
        // A handler already running on another thread (any thread, for a direct target) finishes before
        // the owner frees what it uses; a handler on this thread is up the stack and is not waited for.
        const auto own = std::count(dispatching.begin(), dispatching.end(), rec.get());
        if (rec->running.load() > own) {
            WaitWithMessages([&] { return rec->running.load() <= own; }, kInfinite);
        }
        // Messages still queued hold the record: the handlers (and what they captured) go now, as when
        // the record itself went. A handler running up this thread's stack holds its own reference.
        std::map<uint32_t, std::shared_ptr<MessageHandler>> handlers;
        std::shared_ptr<FallbackHandler> fallback;
        {
            std::lock_guard hl(rec->handlersLock);
            handlers.swap(rec->handlers);
            fallback.swap(rec->fallback);
        }
        return true;
    }

    template <class F>
    bool Update(Hwnd h, F&& f) {
        std::lock_guard lk(m_);
        auto it = targets_.find(h.value);
        if (it == targets_.end()) return false;
        f(*it->second);
        return true;
    }

    // As Update, under the target's handler lock instead of the registry lock.
    template <class F>
    bool UpdateHandlers(Hwnd h, F&& f) {
        auto rec = Find(h);
        if (!rec) return false;
        std::lock_guard hl(rec->handlersLock);
        if (!rec->alive) return false;
        f(*rec);
        return true;
    }

    // The loop that runs a target's messages: null for a direct target (*direct set), and for a UI target
    // while no UI loop is installed.
    std::shared_ptr<MessageLoop> LoopOf(const TargetRec& rec, bool* direct) {
        *direct = rec.placement == Placement::Direct;
        if (rec.placement == Placement::Ui) return UiLoop();
        return rec.loop;
    }

    // Runs the handler of a message on the calling thread, if the target still exists (*found tells).
    LRESULT Dispatch(Hwnd h, const Message& message, bool* found = nullptr) {
        if (found) *found = false;
        auto rec = Find(h);
        return rec ? Dispatch(*rec, message, found) : 0;
    }

    // The same for a target found earlier (a posted message carries its record).
    static LRESULT Dispatch(TargetRec& rec, const Message& message, bool* found = nullptr) {
        if (found) *found = false;
        ++rec.running;  // before the check, so that Remove sees every call that found the target alive
        struct RunningScope {
            TargetRec& rec;
            bool pushed = false;
            explicit RunningScope(TargetRec& r) : rec(r) {}
            ~RunningScope() {
                if (pushed) dispatching.pop_back();
                --rec.running;
            }
        } running(rec);
        if (!rec.alive) return 0;
        std::shared_ptr<MessageHandler> handler;
        std::shared_ptr<FallbackHandler> fallback;
        {
            std::lock_guard hl(rec.handlersLock);
            auto hit = rec.handlers.find(message.msg);
            if (hit != rec.handlers.end()) {
                handler = hit->second;
            } else {
                fallback = rec.fallback;
            }
        }
        if (found) *found = true;
        dispatching.push_back(&rec);
        running.pushed = true;
        struct SentScope {
            bool saved;
            explicit SentScope(bool sent) : saved(inSend) { inSend = sent; }
            ~SentScope() { inSend = saved; }
        } scope(message.sent);
        if (handler) return (*handler)(message.wParam, message.lParam);
        if (fallback) return (*fallback)(message);
        return 0;
    }

    // The timer's WM_TIMER, delivered only while the timer is still the one set under its id.
    void DeliverTimer(Hwnd h, uintptr_t timerId, const std::shared_ptr<TimerState>& state) {
        state->pending = false;
        {
            std::lock_guard lk(m_);
            auto it = targets_.find(h.value);
            if (it == targets_.end()) return;
            auto tit = it->second->timers.find(timerId);
            if (tit == it->second->timers.end() || tit->second != state) return;
        }
        Dispatch(h, Message{WM_TIMER, timerId, 0, false, nullptr});
    }

    static thread_local bool inSend;

private:
    std::mutex m_;
    std::unordered_map<uint64_t, std::shared_ptr<TargetRec>> targets_;
    uint64_t nextId_ = 1;
};

thread_local bool Registry::inSend = false;

// A posted message carries its target's record: the target found when it was posted.
void DeliverPosted(void* target, const Message& message) {
    Registry::Dispatch(*static_cast<TargetRec*>(target), message);
}

bool PostTo(Hwnd target, const Message& message, Payload payload) {
    auto& reg = Registry::Instance();
    auto rec = reg.Find(target);
    if (!rec) return false;
    bool direct = false;
    auto loop = reg.LoopOf(*rec, &direct);
    if (direct) {
        Message m = message;
        m.payload = payload ? &payload : nullptr;
        reg.Dispatch(target, m);
        return true;
    }
    if (!loop) return false;
    return loop->PostMessage(std::move(rec), &DeliverPosted, message, std::move(payload));
}

enum class SendWait { Forever, LentTimeout, OwnedTimeout };

// The one path of every send: at once on the target's own thread, else through its loop.
bool SendTo(Hwnd target, const Message& message, Payload payload, SendWait how, uint32_t timeoutMs,
            LRESULT* result) {
    *result = 0;
    auto& reg = Registry::Instance();
    auto rec = reg.Find(target);
    if (!rec) return false;
    bool direct = false;
    auto loop = reg.LoopOf(*rec, &direct);
    Message m = message;
    m.sent = true;
    if (direct || (loop && loop->IsCurrentThread())) {
        m.payload = payload ? &payload : nullptr;
        bool found = false;
        *result = reg.Dispatch(target, m, &found);
        return found;
    }
    if (!loop) return false;
    // Whether the target still existed when the call ran (it may be destroyed while the call waits).
    auto found = std::make_shared<std::atomic<bool>>(false);
    auto call = std::make_shared<SentCall>([target, m, found, payload = std::move(payload)]() mutable {
        m.payload = payload ? &payload : nullptr;
        bool ran = false;
        LRESULT r = Registry::Instance().Dispatch(target, m, &ran);
        *found = ran;
        return r;
    });
    if (!loop->Send(call)) return false;
    bool finished =
        how == SendWait::Forever
            ? call->WaitForever()
            : call->WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    if (!finished) {
        if (call->CancelIfQueued() == SentCall::State::Queued) return false;  // withdrawn, never runs
        // Already running: a lent buffer is in use until the handler returns; owned data is not ours.
        if (how == SendWait::OwnedTimeout) return false;
        call->WaitForever();
    }
    if (call->GetState() != SentCall::State::Done || !*found) return false;
    *result = call->Result();
    return true;
}

}  // namespace

Payload CopyPayload(const void* data, size_t size) {
    auto bytes = std::shared_ptr<uint8_t[]>(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    return Payload(bytes, bytes.get());
}

Hwnd CreateTarget() {
    return Registry::Instance().Add(Placement::Ui, nullptr);
}

Hwnd CreateTarget(std::shared_ptr<MessageLoop> loop) {
    if (!loop) return Hwnd{};
    return Registry::Instance().Add(Placement::Loop, std::move(loop));
}

Hwnd CreateDirectTarget() {
    return Registry::Instance().Add(Placement::Direct, nullptr);
}

bool DestroyTarget(Hwnd target) {
    return Registry::Instance().Remove(target);
}

bool IsTarget(Hwnd target) {
    return Registry::Instance().Find(target) != nullptr;
}

bool SetHandler(Hwnd target, uint32_t msg, MessageHandler handler) {
    return Registry::Instance().UpdateHandlers(target, [&](TargetRec& rec) {
        if (handler) {
            rec.handlers[msg] = std::make_shared<MessageHandler>(std::move(handler));
        } else {
            rec.handlers.erase(msg);
        }
    });
}

bool SetFallbackHandler(Hwnd target, FallbackHandler handler) {
    return Registry::Instance().UpdateHandlers(target, [&](TargetRec& rec) {
        rec.fallback = handler ? std::make_shared<FallbackHandler>(std::move(handler)) : nullptr;
    });
}

bool PostMessage(Hwnd target, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return PostTo(target, Message{msg, wParam, lParam, false, nullptr}, nullptr);
}

bool PostMessage(Hwnd target, uint32_t msg, WPARAM wParam, Payload payload) {
    auto lParam = reinterpret_cast<LPARAM>(payload.get());
    return PostTo(target, Message{msg, wParam, lParam, false, nullptr}, std::move(payload));
}

LRESULT SendMessage(Hwnd target, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendTo(target, Message{msg, wParam, lParam, true, nullptr}, nullptr, SendWait::Forever, 0, &result);
    return result;
}

bool SendMessageTimeout(Hwnd target, uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs,
                        LRESULT* result) {
    LRESULT r = 0;
    bool ok = SendTo(target, Message{msg, wParam, lParam, true, nullptr}, nullptr, SendWait::LentTimeout,
                     timeoutMs, &r);
    if (result) *result = r;
    return ok;
}

bool SendMessageTimeout(Hwnd target, uint32_t msg, WPARAM wParam, Payload payload, uint32_t timeoutMs,
                        LRESULT* result) {
    LRESULT r = 0;
    auto lParam = reinterpret_cast<LPARAM>(payload.get());
    bool ok = SendTo(target, Message{msg, wParam, lParam, true, nullptr}, std::move(payload),
                     SendWait::OwnedTimeout, timeoutMs, &r);
    if (result) *result = r;
    return ok;
}

bool InSendMessage() {
    return Registry::inSend;
}

bool RunOnUiThread(std::function<void()> fn, bool wait) {
    auto loop = UiLoop();
    if (!loop) return false;
    if (!wait) return loop->Post(std::move(fn));
    if (loop->IsCurrentThread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<SentCall>([fn = std::move(fn)] {
        fn();
        return LRESULT{0};
    });
    if (!loop->Send(call)) return false;
    call->WaitForever();
    return call->GetState() == SentCall::State::Done;
}

uintptr_t SetTimer(Hwnd target, uintptr_t timerId, uint32_t elapseMs) {
    if (timerId == 0 || !IsTarget(target)) return 0;
    KillTimer(target, timerId);
    auto state = std::make_shared<TimerState>();
    std::weak_ptr<TimerState> weak = state;
    // The callback runs on the timer thread and only queues the WM_TIMER.
    uint32_t sysTimer = TimerThread::Instance().SetPeriodic(
        std::max(elapseMs, kMinTimerMs), [target, timerId, weak](uint32_t) {
            auto st = weak.lock();
            if (!st || st->pending.exchange(true)) return;
            auto& reg = Registry::Instance();
            auto rec = reg.Find(target);
            bool direct = false;
            auto loop = rec ? reg.LoopOf(*rec, &direct) : nullptr;
            bool queued = false;
            if (direct) {
                reg.DeliverTimer(target, timerId, st);
                return;
            }
            if (loop) {
                queued = loop->Post(
                    [target, timerId, st] { Registry::Instance().DeliverTimer(target, timerId, st); });
            }
            if (!queued) st->pending = false;
        });
    if (sysTimer == 0) return 0;
    state->sysTimer = sysTimer;
    std::shared_ptr<TimerState> replaced;
    bool stored = Registry::Instance().Update(target, [&](TargetRec& rec) {
        auto& slot = rec.timers[timerId];
        replaced = std::move(slot);  // set by a concurrent call under the same id
        slot = state;
    });
    if (replaced) TimerThread::Instance().Kill(replaced->sysTimer);
    if (!stored) {  // destroyed meanwhile
        TimerThread::Instance().Kill(sysTimer);
        return 0;
    }
    return timerId;
}

bool KillTimer(Hwnd target, uintptr_t timerId) {
    std::shared_ptr<TimerState> state;
    Registry::Instance().Update(target, [&](TargetRec& rec) {
        auto it = rec.timers.find(timerId);
        if (it == rec.timers.end()) return;
        state = std::move(it->second);
        rec.timers.erase(it);
    });
    if (!state) return false;
    TimerThread::Instance().Kill(state->sysTimer);
    return true;
}

}  // namespace plat::ui
