#pragma once
// Pictures on the wire: cutting JPEG data into parts of at most 2,048 bytes, and the receivers' table
// that collects parts per key until the end record joins them. The table is bounded: bytes and parts per
// picture, bytes in all (each part charged its bookkeeping too), and pictures whose end record never
// comes expire.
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
    // What one held part costs beyond its payload (its vector and the heap block's header), so that
    // many tiny parts cannot hold far more memory than the total bound says.
    static constexpr size_t kPartOverhead = 64;
    static constexpr size_t kMaxParts = kMaxPictureBytes / kMaxPartBytes;  // 8,192
    struct Limits {
        size_t perPicture = kMaxPictureBytes;  // payload bytes
        size_t partsPerPicture = kMaxParts;
        size_t total = 4 * (size_t{kMaxPictureBytes} + kMaxParts * kPartOverhead);  // payload + overhead
        std::chrono::seconds expiry{300};
    };

    PictureAssembly() = default;
    explicit PictureAssembly(Limits limits) : limits_(limits) {}

    // A checked part record: appended to its key's parts. A part that would take its picture over the
    // per-picture bytes or parts drops that picture; when the table would pass its total bound the pictures
    // that waited longest are dropped first. Pictures idle past the expiry are dropped on every arrival.
    void AddPart(const uint8_t* record, size_t length, Clock::time_point now = Clock::now());
    // A checked end record: the joined data when the parts add up to its total (the last `parts` parts
    // in arrival order are taken), else nothing; the key's parts are gone in both cases.
    std::optional<std::vector<uint8_t>> Complete(const PictureEndRecord& end);
    void Clear();

    size_t Pictures() const { return table_.size(); }
    // What the table holds against its total bound: payload plus kPartOverhead for each part.
    size_t BytesHeld() const { return bytes_; }

private:
    struct Entry {
        std::vector<std::vector<uint8_t>> parts;
        size_t bytes = 0;  // payload only
        Clock::time_point last;
        size_t Cost() const { return bytes + parts.size() * kPartOverhead; }
    };
    void Drop(std::map<Key, Entry>::iterator it);

    Limits limits_;
    std::map<Key, Entry> table_;
    size_t bytes_ = 0;
};

}  // namespace scribvel
