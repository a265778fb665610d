#include "sys/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

void SetCurrentThreadName(const std::string& name) {
    std::string shortName = name.substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
}

void SetCurrentThreadPriority(ThreadPriority priority) {
    if (priority == ThreadPriority::Idle) {
        sched_param param{};
        if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return;
    }
    int niceValue = 0;
    switch (priority) {
        case ThreadPriority::Idle:
            niceValue = 19;
            break;
        case ThreadPriority::Lowest:
            niceValue = 10;
            break;
        case ThreadPriority::BelowNormal:
            niceValue = 5;
            break;
        case ThreadPriority::Normal:
            niceValue = 0;
            break;
        case ThreadPriority::AboveNormal:
            niceValue = -5;
            break;
        case ThreadPriority::Highest:
            niceValue = -10;
            break;
        case ThreadPriority::TimeCritical:
            niceValue = -15;
            break;
    }
    // On Linux the nice value of a thread is per task id.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), niceValue) != 0 && niceValue < 0) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), 0);
    }
}

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::string name, ThreadPriority priority, std::function<void()> body) {
    if (thread_.joinable()) return false;
    // Shared with the thread, which may run on detached after this object is gone.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    ended_ = ended;
    thread_ = std::thread([name = std::move(name), priority, body = std::move(body), ended] {
        SetCurrentThreadName(name);
        if (priority != ThreadPriority::Normal) SetCurrentThreadPriority(priority);
        body();
        ended->store(true);
    });
    return true;
}

void Thread::Join() {
    if (!thread_.joinable()) return;
    // A thread that ends its own object cannot wait for itself; it runs on detached to its end.
    if (IsCurrent())
        thread_.detach();
    else
        thread_.join();
}

}  // namespace plat
