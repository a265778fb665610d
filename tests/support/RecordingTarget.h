#pragma once
// A target that records every message posted or sent to it, on the caller's thread at once, so that
// tests of code that reports to windows can check which messages went out, in which order and with
// which parameters, without a display or a UI thread.
#include <map>
#include <mutex>
#include <vector>

#include "msg/MessageRegistry.h"

namespace plat::ui {

class RecordingTarget {
public:
    struct Record {
        uint32_t msg;
        WPARAM wParam;
        LPARAM lParam;
        bool sent;
        Payload payload;  // owned data that came with the message, kept for inspection
    };

    RecordingTarget();
    ~RecordingTarget();
    RecordingTarget(const RecordingTarget&) = delete;
    RecordingTarget& operator=(const RecordingTarget&) = delete;

    Hwnd Handle() const { return handle_; }
    // The result that sends of this message get (0 unless set).
    void SetReply(uint32_t msg, LRESULT result);
    std::vector<Record> Records();
    std::vector<Record> RecordsOf(uint32_t msg);
    void Clear();

private:
    std::mutex m_;
    std::vector<Record> records_;
    std::map<uint32_t, LRESULT> replies_;
    Hwnd handle_;
};

}  // namespace plat::ui
