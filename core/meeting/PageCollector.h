#pragma once
// The pages of one id list the server sends in parts (on-line users, meeting members): the list's
// serial, which pages are in, and the ids in arrival order. The page count is capped before anything
// is sized from it; pages past the cap, or outside 1 to the page count, are ignored.
#include <cstdint>
#include <vector>

#include "protocol/MeetingRecords.h"

class PageCollector {
public:
    // 1,000 pages of 200 ids: far more users than one server holds.
    static constexpr uint32_t kMaxPages = 1000;

    // True when the page starts a new list (a serial other than the one being collected): the ids
    // collected so far are dropped first.
    bool IsNewList(uint32_t serial) const { return !started_ || serial != serial_; }
    void Start(uint32_t serial, uint32_t pageCount);
    // Adds a page of the list being collected; true when every page is in after it.
    bool Add(const IdListPage& page);
    void Reset() { *this = PageCollector(); }
    bool Complete() const;
    const std::vector<uint32_t>& Ids() const { return ids_; }
    std::vector<uint32_t>& Ids() { return ids_; }

private:
    bool started_ = false;
    uint32_t serial_ = 0;
    std::vector<bool> received_;
    std::vector<uint32_t> ids_;
};
