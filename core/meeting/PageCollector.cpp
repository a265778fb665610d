/*
 * Ticks off the numbered pages of one list, so that a repeated or stray page adds no ids.
 */
#include "meeting/PageCollector.h"

#include <algorithm>

void PageCollector::Start(uint32_t serial, uint32_t pageCount) {
    started_ = true;
    serial_ = serial;
    received_.assign(std::min(pageCount, kMaxPages), false);
    ids_.clear();
}

bool PageCollector::Add(const IdListPage& page) {
    // Pages count from 1: page 1 uses slot 0.
    if (page.page >= 1 && page.page <= received_.size() && !received_[page.page - 1]) {
        received_[page.page - 1] = true;
        ids_.insert(ids_.end(), page.ids.begin(), page.ids.begin() + page.count);
    }
    return Complete();
}

bool PageCollector::Complete() const {
    // all_of is true for no pages, hence the started_ test.
    return started_ && std::all_of(received_.begin(), received_.end(), [](bool in) { return in; });
}
