#pragma once
// Pictures on the wire: cutting JPEG data into parts of at most 2,048 bytes, and the receivers' table
// that collects parts per key until the end record joins them. The table is bounded: bytes per picture,
// bytes in all, and pictures whose end record never comes expire.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "BoardRecords.h"

namespace scribvel {

// The part records and the end record that send data under key (the end only when data is not empty).
std::vector<Bytes> SplitPicture(const std::vector<uint8_t>& data, const Key& key, uint8_t page,
                                const Rect& rect);

class PictureAssembly {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        size_t perPicture = kMaxPictureBytes;
        size_t total = 4 * size_t{kMaxPictureBytes};
        std::chrono::seconds expiry{300};
    };

    PictureAssembly() = default;
    explicit PictureAssembly(Limits limits) : limits_(limits) {}

    // A checked part record: appended to its key's parts. A part that would take its picture over the
    // per-picture bound drops that picture; when the table would pass its total bound the pictures that
    // waited longest are dropped first. Pictures idle past the expiry are dropped on every arrival.
    void AddPart(const uint8_t* record, size_t length, Clock::time_point now = Clock::now());
    // A checked end record: the joined data when the parts add up to its total (the last `parts` parts
    // in arrival order are taken), else nothing; the key's parts are gone in both cases.
    std::optional<std::vector<uint8_t>> Complete(const PictureEndRecord& end);
    void Clear();

    size_t Pictures() const { return table_.size(); }
    size_t BytesHeld() const { return bytes_; }

private:
    struct Entry {
        std::vector<std::vector<uint8_t>> parts;
        size_t bytes = 0;
        Clock::time_point last;
    };
    void Drop(std::map<Key, Entry>::iterator it);

    Limits limits_;
    std::map<Key, Entry> table_;
    size_t bytes_ = 0;
};

}  // namespace scribvel
