/*
 * Encodes a rectangle as rows of small pieces and tunes the piece size by the compression
 * achieved. EncodeRectInto adds the sizes of split rectangles to the current period; the next
 * RectangleCount compares that period with the previous one and picks a new step. Only
 * RectangleCount and SetMaximumSize change the piece size, so a count matches the encoding that
 * follows as long as neither runs in between.
 */
#include "CoRREEncoder.h"

#include <algorithm>

namespace {
int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}
}  // namespace

CoRREEncoder::CoRREEncoder(uint32_t seed) : random_(seed != 0 ? seed : std::random_device{}()) {}

size_t CoRREEncoder::WorstCaseSize(int width, int height) {
    if (width <= 0 || height <= 0) return kHeaderSize;
    // The smallest pieces give the highest number, so the bound holds for any current size. 100 ×
    // 50 at 4 bytes per pixel makes 13 × 7 = 91 pieces and 20000 + 16 × 91 = 21456 bytes.
    const size_t pieces = size_t(CeilDiv(width, kMinPiece)) * size_t(CeilDiv(height, kMinPiece));
    return size_t(width) * size_t(height) * size_t(translator_.OutBytesPerPixel()) +
           (kHeaderSize + 4) * pieces;
}

void CoRREEncoder::SetMaximumSize(uint8_t width, uint8_t height) {
    maxWidth_ = std::clamp<int>(width, kMinPiece, kMaxPiece);
    maxHeight_ = std::clamp<int>(height, kMinPiece, kMaxPiece);
}

int CoRREEncoder::RectangleCount(const ScrRect& rect) {
    if (statisticsReady_) {
        statisticsReady_ = false;
        // Compares encoded / raw of both periods by cross-multiplying, which avoids a division by
        // zero in the first period; that one counts as an improvement, as 0 <= 0. An improvement
        // applies the last step again.
        if (previousRectBytes_ * periodEncoded_ <= previousEncoded_ * periodRectBytes_) {
            threshold_ = std::clamp(threshold_ + step_, 5, 95);
            maxWidth_ = std::clamp(maxWidth_ + step_, kMinPiece, kMaxPiece);
            maxHeight_ = std::clamp(maxHeight_ + step_, kMinPiece, kMaxPiece);
        }
        const int r = static_cast<int>(random_() % 99);
        // r is 0 to 98, so a threshold of 50 picks growth in 50 of 99 cases; the limits 5 and 95
        // keep both directions possible.
        step_ = r < threshold_ ? 1 : -1;
        previousEncoded_ = periodEncoded_;
        previousRectBytes_ = periodRectBytes_;
        periodEncoded_ = 0;
        periodRectBytes_ = 0;
    }
    if (rect.IsEmpty()) return 0;
    return CeilDiv(rect.Height(), maxHeight_) * CeilDiv(rect.Width(), maxWidth_);
}

size_t CoRREEncoder::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                    const ScrRect& rect) {
    if (!Encodable(rect)) return 0;
    const size_t size = SplitAndEncode(frame, dest, destSize, rect);
    // Rectangles that fit in one piece are left out, as the piece size did not split them.
    if (size != 0 && (rect.Width() > maxWidth_ || rect.Height() > maxHeight_)) {
        periodEncoded_ += size;
        periodRectBytes_ += RawSize(rect) + kHeaderSize;
        statisticsReady_ = true;
    }
    return size;
}

size_t CoRREEncoder::SplitAndEncode(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                    const ScrRect& rect) {
    if (!Encodable(rect)) return 0;
    size_t total = 0;
    for (int top = rect.top; top < rect.bottom; top += maxHeight_) {
        const int bottom = std::min(top + maxHeight_, rect.bottom);
        for (int left = rect.left; left < rect.right; left += maxWidth_) {
            const ScrRect piece{left, top, std::min(left + maxWidth_, rect.right), bottom};
            const size_t n = EncodeSmall(frame, dest + total, destSize - total, piece);
            // One piece that fails makes the whole rectangle fail, even though dest already holds
            // the earlier pieces.
            if (n == 0) return 0;
            total += n;
        }
    }
    return total;
}

size_t CoRREEncoder::EncodeSmall(const uint8_t* frame, uint8_t* dest, size_t destSize, const ScrRect& rect) {
    if (rect.Width() > kMaxPiece || rect.Height() > kMaxPiece) return 0;
    return EncodeRreRect(frame, dest, destSize, rect, work_, kEncoding, true);
}
