/*
 * Each sender thread copies the current generation when it starts and compares it before every
 * record, so raising the number in Stop ends all earlier senders but none started later. lock_
 * guards the generation and the thread list, and is never held while sending or joining.
 */
#include "PictureSender.h"

#include "msg/MessageLoop.h"

namespace scribvel {

PictureSender::~PictureSender() {
    Stop();
    Join();
}

void PictureSender::Start(std::vector<Bytes> records, std::chrono::milliseconds interval) {
    Reap(false);
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(lock_);
        generation = generation_;
    }
    auto thread = std::make_unique<plat::Thread>();
    thread->Start("picture sender", plat::ThreadPriority::Normal,
                  [this, records = std::move(records), interval, generation] {
                      for (const Bytes& record : records) {
                          std::unique_lock<std::mutex> guard(lock_);
                          // The wait releases the lock and ends early once Stop has raised the
                          // generation.
                          if (record[0] == kPicturePart)
                              wake_.wait_for(guard, interval, [&] { return generation_ != generation; });
                          if (generation_ != generation) return;
                          // Sending runs unlocked, so a slow send does not block Stop or Running.
                          guard.unlock();
                          send_(record);
                      }
                  });
    std::lock_guard<std::mutex> guard(lock_);
    threads_.push_back(std::move(thread));
}

void PictureSender::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Raised under the lock, so a sender about to wait cannot miss the wake-up.
        ++generation_;
    }
    wake_.notify_all();
}

void PictureSender::Join() {
    Reap(true);
}

size_t PictureSender::Running() {
    std::lock_guard<std::mutex> guard(lock_);
    size_t n = 0;
    for (const auto& t : threads_) n += !t->Ended();
    return n;
}

void PictureSender::Reap(bool all) {
    std::list<std::unique_ptr<plat::Thread>> done;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            auto next = std::next(it);
            // Threads are moved out under the lock and joined after it is released; a sender needs
            // the lock to finish, so joining while holding it would deadlock.
            if (all || (*it)->Ended()) done.splice(done.end(), threads_, it);
            it = next;
        }
    }
    for (auto& t : done) plat::ui::JoinWithMessages(*t);
}

}  // namespace scribvel
