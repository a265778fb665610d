/*
 * SplitPicture cuts a picture into part records closed by an end record, and PictureAssembly
 * reverses this: AddPart files payloads under their key and Complete joins them. bytes_ must equal
 * the summed Cost of the entries in table_, so single entries are removed through Drop.
 * JpegDimensions stands apart and finds the picture size by walking the JPEG headers without
 * decoding.
 */
#include "PictureAssembly.h"

#include <algorithm>
#include <cstring>

#include "BoardCanvas.h"
#include "base/ByteOrder.h"

namespace scribvel {

std::vector<Bytes> SplitPicture(const std::vector<uint8_t>& data, const Key& key, uint8_t page,
                                const Rect& rect) {
    std::vector<Bytes> records;
    for (size_t offset = 0; offset < data.size(); offset += kMaxPartBytes)
        records.push_back(
            EncodePicturePart(key, data.data() + offset, std::min(kMaxPartBytes, data.size() - offset)));
    if (!data.empty()) {
        PictureEndRecord end;
        end.page = page;
        end.key = key;
        // Division rounding up: with parts of 2,048 bytes, 5,000 bytes make 7,047 / 2,048 = 3
        // parts, the last of 904 bytes.
        end.parts = static_cast<int32_t>((data.size() + kMaxPartBytes - 1) / kMaxPartBytes);
        end.total = static_cast<int32_t>(data.size());
        end.rect = rect;
        records.push_back(EncodePictureEnd(end));
    }
    return records;
}

void PictureAssembly::Drop(std::map<Key, Entry>::iterator it) {
    // The cost is read before the erase, which destroys the entry and invalidates the iterator.
    bytes_ -= it->second.Cost();
    table_.erase(it);
}

void PictureAssembly::AddPart(const uint8_t* record, size_t length, Clock::time_point now) {
    for (auto it = table_.begin(); it != table_.end();) {
        // The successor is taken first because Drop invalidates it.
        auto next = std::next(it);
        if (now - it->second.last > limits_.expiry) Drop(it);
        it = next;
    }
    const Key key = ReadKey(record + 4);
    // The caller must have checked that the record is at least a header long; a shorter length
    // would wrap round here.
    const size_t n = length - kPartHeaderSize;
    auto it = table_.find(key);
    if (it != table_.end() && (it->second.bytes + n > limits_.perPicture ||
                               it->second.parts.size() + 1 > limits_.partsPerPicture)) {
        Drop(it);
        return;
    }
    if (n > limits_.perPicture || limits_.partsPerPicture == 0) return;
    const size_t cost = n + kPartOverhead;
    // Eviction may also drop the picture this part belongs to. The iterator found above is
    // therefore not used again, and table_[key] then starts a new entry.
    while (bytes_ + cost > limits_.total && !table_.empty()) {
        auto oldest = std::min_element(table_.begin(), table_.end(), [](const auto& a, const auto& b) {
            return a.second.last < b.second.last;
        });
        Drop(oldest);
    }
    // Reached only with an empty table, when this part alone exceeds the total bound.
    if (bytes_ + cost > limits_.total) return;
    Entry& entry = table_[key];
    entry.parts.emplace_back(record + kPartHeaderSize, record + length);
    entry.bytes += n;
    entry.last = now;
    bytes_ += cost;
}

std::optional<std::vector<uint8_t>> PictureAssembly::Complete(const PictureEndRecord& end) {
    auto it = table_.find(end.key);
    if (it == table_.end()) return std::nullopt;
    const auto& parts = it->second.parts;
    // Negative counts from the wire are taken as 0 before the conversion to an unsigned type.
    const size_t total = static_cast<size_t>(std::max(end.total, 0));
    const size_t announced = static_cast<size_t>(std::max(end.parts, 0));
    // When more parts arrived than announced, the earliest surplus ones are left out.
    const size_t first = parts.size() > announced ? parts.size() - announced : 0;
    std::vector<uint8_t> data;
    size_t offset = 0;
    bool fits = true;
    for (size_t i = first; i < parts.size(); ++i) {
        if (offset + parts[i].size() > total) fits = false;
        offset += parts[i].size();
    }
    if (fits && offset == total) {
        data.reserve(total);
        for (size_t i = first; i < parts.size(); ++i)
            data.insert(data.end(), parts[i].begin(), parts[i].end());
    }
    // parts refers into the entry, so it is dropped only after the data has been copied.
    Drop(it);
    if (!fits || offset != total) return std::nullopt;
    return data;
}

void PictureAssembly::Clear() {
    table_.clear();
    bytes_ = 0;
}

// Width and height are written only when the result is true.
bool JpegDimensions(const std::vector<uint8_t>& d, int* width, int* height) {
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return false;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length field to skip.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker: at i = 2 a length of 16 leads to
        // the next marker at 20.
        const size_t segment = GetU16BE(&d[i + 2]);
        if (segment < 2 || i + 2 + segment > d.size()) return false;
        // Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Length, precision, height and width take 2 + 1 + 2 + 2 bytes.
            if (segment < 7) return false;
            *height = GetU16BE(&d[i + 5]);
            *width = GetU16BE(&d[i + 7]);
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // scan or end before any frame header
        i += 2 + segment;
    }
    return false;
}

}  // namespace scribvel
