#pragma once
// The picture senders of one board: a thread per picture that sends its part records one per interval,
// then its end record. Stop tells every running sender to give up before its next record; Join waits for
// them (serving sent calls meanwhile), so that nothing of the board is used after its destruction.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "BoardRecords.h"
#include "sys/Thread.h"

namespace scribvel {

class PictureSender {
public:
    using SendFn = std::function<void(const Bytes& record)>;
    explicit PictureSender(SendFn send) : send_(std::move(send)) {}
    ~PictureSender();
    PictureSender(const PictureSender&) = delete;
    PictureSender& operator=(const PictureSender&) = delete;

    // Sends records on a thread of its own: a wait of interval before each part, none before the end.
    void Start(std::vector<Bytes> records, std::chrono::milliseconds interval);
    void Stop();
    void Join();
    // Senders that have not ended yet.
    size_t Running();

private:
    void Reap(bool all);

    SendFn send_;
    std::mutex lock_;
    std::condition_variable wake_;
    uint64_t generation_ = 0;  // raised by Stop; a sender of an older generation gives up
    std::list<std::unique_ptr<plat::Thread>> threads_;
};

}  // namespace scribvel
