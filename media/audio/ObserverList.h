#pragma once
// An observer list raised on one thread and changed on others: observers are called newest first under
// the list's lock; an observer that unhooks (or hooks) during a raise is only marked (or queued) and the
// list is tidied when the raise ends, so raising never walks a changed list. Unhooking from another thread
// waits for a running raise, so that an unhooked observer is never called afterwards.
#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

template <class Fn>
class ObserverList {
public:
    void HookFirst(const void* owner, Fn fn) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (raising_ > 0)
            pending_.insert(pending_.begin(), Entry{owner, std::move(fn), true});
        else
            entries_.insert(entries_.begin(), Entry{owner, std::move(fn), true});
    }
    // Removes every observer of the owner.
    void Unhook(const void* owner) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                      [&](const Entry& e) { return e.owner == owner; }),
                       pending_.end());
        for (Entry& e : entries_)
            if (e.owner == owner) e.live = false;
        if (raising_ == 0) Tidy();
    }
    // Calls live observers from the head; stops after the first for which stop(result-of-call) is true.
    template <class Call>
    void Raise(Call&& call) {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        ++raising_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i)
            if (entries_[i].live && call(entries_[i].fn)) break;
        if (--raising_ == 0) Tidy();
    }
    size_t Size() const {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        return static_cast<size_t>(
                   std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.live; })) +
               pending_.size();
    }

private:
    struct Entry {
        const void* owner;
        Fn fn;
        bool live;
    };
    void Tidy() {
        entries_.erase(
            std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.live; }),
            entries_.end());
        entries_.insert(entries_.begin(), pending_.begin(), pending_.end());
        pending_.clear();
    }

    mutable std::recursive_mutex lock_;
    int raising_ = 0;
    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
};
