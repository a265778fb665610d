#pragma once
// Message targets, the stand-in for window handles: a target belongs to a thread's message loop (the UI
// thread unless said otherwise) and has handlers keyed by message number. Messages are posted (queued)
// or sent (the sender waits); a handle stays safe to use after its target is destroyed.
#include <cstdint>
#include <functional>
#include <memory>

#include "sys/Export.h"
#include "sys/Sync.h"

namespace plat::ui {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// A target's handle. Values are never reused, so a stale handle only ever finds nothing.
struct Hwnd {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(Hwnd, Hwnd) = default;
};

// Data handed over with a message. The handler sees it as lParam (a pointer to the data), for the length
// of the call; it is freed after the handler returns, or at once when the message is dropped.
using Payload = std::shared_ptr<const void>;
// A copy of size bytes.
PLATFORM_API Payload CopyPayload(const void* data, size_t size);

struct Message {
    uint32_t msg;
    WPARAM wParam;
    LPARAM lParam;
    bool sent;               // SendMessage / SendMessageTimeout rather than PostMessage
    const Payload* payload;  // the owned data behind lParam, if any
};

using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;
// Gets every message that has no handler of its own.
using FallbackHandler = std::function<LRESULT(const Message& message)>;

class MessageLoop;

// A target on the UI thread's loop (whichever is installed when a message arrives).
PLATFORM_API Hwnd CreateTarget();
// A target on a given loop (a worker's message queue).
PLATFORM_API Hwnd CreateTarget(std::shared_ptr<MessageLoop> loop);
// A target without a loop: its handlers run on the posting or sending thread at once. For recorders.
PLATFORM_API Hwnd CreateDirectTarget();
// Destroys a target: its timers stop, messages still queued for it are dropped. A handler of it running on
// another thread is waited for (serving sent calls meanwhile, as WaitWithMessages), so what the handlers
// use may be freed once this returns. False for a stale handle.
PLATFORM_API bool DestroyTarget(Hwnd target);
PLATFORM_API bool IsTarget(Hwnd target);

// Sets (or with an empty handler removes) the handler of one message number. False for a stale handle.
PLATFORM_API bool SetHandler(Hwnd target, uint32_t msg, MessageHandler handler);
PLATFORM_API bool SetFallbackHandler(Hwnd target, FallbackHandler handler);

// Queues a message; false when the target is gone or its loop does not run (the message is dropped).
PLATFORM_API bool PostMessage(Hwnd target, uint32_t msg, WPARAM wParam, LPARAM lParam);
// Queues a message whose lParam is the payload; the payload is freed after delivery or when dropped.
PLATFORM_API bool PostMessage(Hwnd target, uint32_t msg, WPARAM wParam, Payload payload);

// Runs the target's handler and returns its result; from the target's own thread at once, from any
// other thread through the target's loop while the caller waits (serving calls sent to its own loop).
// 0 at once when the target is gone; 0 when its loop closes before the handler ran.
PLATFORM_API LRESULT SendMessage(Hwnd target, uint32_t msg, WPARAM wParam, LPARAM lParam);

// As SendMessage, waiting at most timeoutMs. With a lent lParam: a message not yet started when the
// time is up is withdrawn and never runs, so the buffer is never touched after the call returns; a
// handler that already started is waited for (hold no lock it may need). True when the handler ran,
// with its result in *result; false when the target was gone before it could run.
PLATFORM_API bool SendMessageTimeout(Hwnd target, uint32_t msg, WPARAM wParam, LPARAM lParam,
                                     uint32_t timeoutMs, LRESULT* result);
// With owned data the caller always returns by the deadline: a message not yet started is withdrawn, one
// already running finishes on its own copy.
PLATFORM_API bool SendMessageTimeout(Hwnd target, uint32_t msg, WPARAM wParam, Payload payload,
                                     uint32_t timeoutMs, LRESULT* result);

// True while the calling thread runs the handler of a sent message.
PLATFORM_API bool InSendMessage();

// Runs a function on the UI thread. Without wait it is queued (also when called there); with wait it runs
// at once when called there, otherwise the caller waits for it (serving its own loop's sent calls). False
// when it did not and will not run (no UI loop, or the loop closed first).
PLATFORM_API bool RunOnUiThread(std::function<void()> fn, bool wait);

// A periodic WM_TIMER (wParam = timerId, lParam 0) to the target every elapseMs (at least 10 ms); at
// most one is pending per timer. Setting an id again restarts it with the new period. Returns timerId,
// or 0 for a stale handle or an id of 0.
PLATFORM_API uintptr_t SetTimer(Hwnd target, uintptr_t timerId, uint32_t elapseMs);
// Stops a timer; a WM_TIMER already queued for it is dropped. False when there is no such timer.
PLATFORM_API bool KillTimer(Hwnd target, uintptr_t timerId);

}  // namespace plat::ui
