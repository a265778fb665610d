/*
 * Cuts a rectangle into pieces within the limits of the tuning table, after picking out large
 * single-colour areas when the viewer accepts LastRect. Each piece is built at the start of the
 * same output buffer, so it must be passed to Emit before the next one is begun; the last is left
 * there and its length returned. The zlib streams carry their history from piece to piece, so
 * pieces have to reach the viewer in the order they were compressed. The frame, socket and buffer
 * pointers set by EncodeRectQueued are shared by the methods below it and hold for that call.
 */
#include "scrEncodeTight.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ScrSocket.h"
#include "ServerLog.h"

namespace {

constexpr const char* kModule = "scrEncodeTight";
constexpr int kSolidTile = 16;
// In pixels: a 64x32 area just qualifies for a fill of its own.
constexpr int kMinSolidArea = 2048;

}  // namespace

// Indexed by the compression level. The largest piece in any row is 65536 pixels, and
// WorstCaseSize relies on that figure, so a larger entry here needs a change there.
const scrEncodeTight::Parameters scrEncodeTight::kParameters[10] = {
    {512, 32, 6, 65536, 0, 0, 0, 0, 0, 0, 4, 5, 10000, 23000},
    {2048, 128, 6, 65536, 1, 1, 1, 0, 0, 0, 8, 10, 8000, 18000},
    {6144, 256, 8, 65536, 3, 3, 2, 0, 0, 0, 24, 15, 6500, 15000},
    {10240, 1024, 12, 65536, 5, 5, 3, 0, 0, 0, 32, 25, 5000, 12000},
    {16384, 2048, 12, 65536, 6, 6, 4, 0, 0, 0, 32, 37, 4000, 10000},
    {32768, 2048, 12, 4096, 7, 7, 5, 4, 150, 380, 32, 50, 3000, 8000},
    {65536, 2048, 16, 4096, 7, 7, 6, 4, 170, 420, 48, 60, 2000, 5000},
    {65536, 2048, 16, 4096, 8, 8, 7, 5, 180, 450, 64, 70, 1000, 2500},
    {65536, 2048, 32, 8192, 9, 9, 8, 6, 190, 475, 64, 75, 500, 1200},
    {65536, 2048, 32, 8192, 9, 9, 9, 6, 200, 500, 96, 80, 200, 500},
};

// Seven bits go into each of the first two bytes, lowest first, with the top bit saying that
// another byte follows; the third takes eight. 10000 becomes 0x90 0x4E. Three bytes hold at most
// 4194303.
size_t scrEncodeTight::PutCompactLength(uint8_t* out, size_t length) {
    out[0] = uint8_t(length & 0x7F);
    if (length <= 0x7F) return 1;
    out[0] |= 0x80;
    out[1] = uint8_t((length >> 7) & 0x7F);
    if (length <= 0x3FFF) return 2;
    out[1] |= 0x80;
    out[2] = uint8_t(length >> 14);
    return 3;
}

// Room for one piece of 65536 pixels, whichever way it is sent: 262144 bytes of pixels at 4 bytes
// each, plus the largest of the three allowances.
size_t scrEncodeTight::WorstCaseSize(int, int) {
    const size_t s = size_t(translator_.OutBytesPerPixel()) * 65536;
    return std::max({s + s / 100 + 16, DeflateStream::Room(s), s + kHeaderSize});
}

// Has to match the number of pieces Split makes, since the count is given out separately from the
// data. With table row 6 and no LastRect, 1920x1080 is cut into bands of 65536 / 1920 = 34 rows,
// which makes 32 pieces.
int scrEncodeTight::RectangleCount(const ScrRect& rect) {
    if (rect.IsEmpty()) return 0;
    const int w = rect.Width(), h = rect.Height();
    if (lastRect_ && w * h >= kLastRectMinimum) return 0;
    const Parameters& conf = Conf();
    if (w <= conf.maxRectWidth && w * h <= conf.maxRectSize) return 1;
    const int subWidth = std::min(w, conf.maxRectWidth);
    const int rows = conf.maxRectSize / subWidth;
    return ((w - 1) / conf.maxRectWidth + 1) * ((h - 1) / rows + 1);
}

// A length of zero is allowed, so callers may pass on "nothing pending" without a test.
void scrEncodeTight::Emit(const uint8_t* data, size_t length) {
    if (length == 0) return;
    if (socket_)
        socket_->QueueBytes(data, length);
    else
        collected_.insert(collected_.end(), data, data + length);
}

size_t scrEncodeTight::EncodeRectInto(const uint8_t* frame, uint8_t* dest, size_t destSize,
                                      const ScrRect& rect) {
    collected_.clear();
    const size_t last = EncodeRectQueued(frame, nullptr, dest, destSize, rect);
    if (Broken()) return 0;
    const size_t total = collected_.size() + last;
    if (total > destSize) {
        BreakConnection(nullptr, kModule, "output buffer too small for the whole rectangle");
        return 0;
    }
    // The last piece lies at the start of `dest`, where the collected ones belong, so it moves
    // first. With 300 bytes collected and a last piece of 100, it goes to offset 300 and then the
    // first 300 are filled. The two places may overlap, hence memmove.
    std::memmove(dest + collected_.size(), dest, last);
    std::memcpy(dest, collected_.data(), collected_.size());
    collected_.clear();
    return total;
}

size_t scrEncodeTight::EncodeRectQueued(const uint8_t* frame, ScrSocket* socket, uint8_t* dest,
                                        size_t destSize, const ScrRect& rect) {
    if (!Encodable(rect)) return 0;
    // Tested before any stream is used, so a refusal here leaves the compression state as it was.
    if (destSize < WorstCaseSize(0, 0)) {
        SCR_LOG(0, kModule, "output buffer too small for a %dx%d rectangle", rect.Width(), rect.Height());
        return 0;
    }
    const size_t need = size_t(Conf().maxRectSize) * size_t(translator_.OutBytesPerPixel());
    try {
        // The work buffer only grows and is kept between calls. If memory runs out, the whole
        // rectangle goes raw, again before a stream has advanced.
        if (work_.size() < need + 1) work_.assign(need + 1, 0);
    } catch (const std::bad_alloc&) {
        return EncodeRaw(frame, dest, destSize, rect);
    }
    const PixelFormat& client = translator_.TranslatedFormat();
    // Such pixels have one unused byte in four, and dropping it shrinks a piece of 65536 pixels
    // from 262144 to 196608 bytes before compression.
    pack24_ = client.bitsPerPixel == 32 && client.depth == 24 && client.redMax == 255 &&
              client.greenMax == 255 && client.blueMax == 255;
    frame_ = frame;
    socket_ = socket;
    dest_ = dest;
    destSize_ = destSize;
    if (!lastRect_ || rect.Width() * rect.Height() < kLastRectMinimum) return Split(rect);
    return EncodeWithSolidAreas(rect);
}

// Works through a stack of parts. `pending` is the length of a piece still lying in the output
// buffer, which is emitted before the next step can overwrite it. The result is 0 when the last
// part was a fill, because fills are emitted at once.
size_t scrEncodeTight::EncodeWithSolidAreas(const ScrRect& rect) {
    std::vector<Task> tasks{Task{rect, false}};
    size_t pending = 0;
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        Emit(dest_, pending);
        pending = 0;
        if (task.fill)
            SendSolidArea(task.rect);
        else if (task.rect.Width() * task.rect.Height() < kLastRectMinimum)
            pending = Split(task.rect);
        else
            pending = SearchSolidArea(task.rect, tasks);
        if (Broken()) return 0;
    }
    return pending;
}

// Looks at 16x16 tiles row by row. The first area worth a fill ends the search: the surroundings
// go on the stack, to be searched again if still large enough. Without such an area the remainder
// is split as usual.
size_t scrEncodeTight::SearchSolidArea(const ScrRect& rect, std::vector<Task>& tasks) {
    const Parameters& conf = Conf();
    const int rows = conf.maxRectSize / std::min(rect.Width(), conf.maxRectWidth);
    ScrRect rest = rect;  // what is not sent yet
    for (int dy = rect.top; dy < rect.bottom; dy += kSolidTile) {
        // A band with no usable area behind it is sent during the scan. With 34 rows to a band,
        // the tile row at offset 48 is the first to trigger this: rows 0 to 33 go out and the
        // remainder starts at 34.
        if (dy - rest.top >= rows) {
            const size_t n = Split(ScrRect{rest.left, rest.top, rest.right, rest.top + rows});
            if (Broken()) return 0;
            Emit(dest_, n);
            rest.top += rows;
        }
        const int dh = std::min(kSolidTile, rect.bottom - dy);
        for (int dx = rect.left; dx < rect.right; dx += kSolidTile) {
            const int dw = std::min(kSolidTile, rect.right - dx);
            const uint32_t colour = LocalPixel(dx, dy);
            if (!SameColour(dx, dy, dw, dh, colour)) continue;
            ScrRect area = BestSolidArea(dx, dy, rest.right - dx, rest.bottom - dy, colour);
            const int size = area.Width() * area.Height();
            // A smaller area is passed over, for example 32x32 with 1024 pixels, unless it is all
            // that remains.
            if (!(area == rest) && size < kMinSolidArea) continue;
            // The tile grid rarely meets the true edges, so the area is grown pixel by pixel. It
            // stays within `rest`, as bands above that have already been sent.
            ExtendSolidArea(rest, area, colour);
            // Sent in the order above, left, the area, right, below: pushed the other way round.
            const ScrRect parts[4] = {{rest.left, area.bottom, rest.right, rest.bottom},
                                      {area.right, area.top, rest.right, area.bottom},
                                      {rest.left, area.top, area.left, area.bottom},
                                      {rest.left, rest.top, rest.right, area.top}};
            if (!parts[0].IsEmpty()) tasks.push_back(Task{parts[0], false});
            if (!parts[1].IsEmpty()) tasks.push_back(Task{parts[1], false});
            tasks.push_back(Task{area, true});
            if (!parts[2].IsEmpty()) tasks.push_back(Task{parts[2], false});
            if (!parts[3].IsEmpty()) tasks.push_back(Task{parts[3], false});
            return 0;
        }
    }
    return Split(rest);
}

// The pixel is copied bytewise, which asks for no alignment, and unused bytes stay zero. The value
// is in the local format, not the viewer's.
uint32_t scrEncodeTight::LocalPixel(int x, int y) const {
    const int bpp = translator_.LocalFormat().bitsPerPixel / 8;
    const uint8_t* p = frame_ + size_t(y) * translator_.BytesPerRow() + size_t(x) * size_t(bpp);
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bpp));
    return v;
}

// Stops at the first differing pixel, so busy areas cost little. The colour is narrowed to the
// pixel size before comparing.
bool scrEncodeTight::SameColour(int x, int y, int w, int h, uint32_t colour) const {
    const int bpp = translator_.LocalFormat().bitsPerPixel / 8;
    const size_t stride = translator_.BytesPerRow();
    for (int j = y; j < y + h; ++j) {
        const uint8_t* p = frame_ + size_t(j) * stride + size_t(x) * size_t(bpp);
        switch (bpp) {
            case 1:
                for (int i = 0; i < w; ++i)
                    if (p[i] != uint8_t(colour)) return false;
                break;
            case 2:
                for (int i = 0; i < w; ++i) {
                    uint16_t v;
                    std::memcpy(&v, p + 2 * i, 2);
                    if (v != uint16_t(colour)) return false;
                }
                break;
            default:
                for (int i = 0; i < w; ++i) {
                    uint32_t v;
                    std::memcpy(&v, p + 4 * i, 4);
                    if (v != colour) return false;
                }
                break;
        }
    }
    return true;
}

// Goes down in tile rows, narrowing the width to what is solid in all rows so far, and keeps the
// largest product. If the first row is solid for 64 pixels and the next two for 32, the candidates
// are 64x16, 32x32 and 32x48, and the last wins with 1536 pixels.
ScrRect scrEncodeTight::BestSolidArea(int x, int y, int w, int h, uint32_t colour) const {
    int bestW = 0, bestH = 0, width = w;
    for (int dy = y; dy < y + h; dy += kSolidTile) {
        const int dh = std::min(kSolidTile, y + h - dy);
        int dw = std::min(kSolidTile, width);
        if (!SameColour(x, dy, dw, dh, colour)) break;
        int dx = x + dw;
        while (dx < x + width) {
            dw = std::min(kSolidTile, x + width - dx);
            if (!SameColour(dx, dy, dw, dh, colour)) break;
            dx += dw;
        }
        width = dx - x;
        if (width * (dy + dh - y) > bestW * bestH) {
            bestW = width;
            bestH = dy + dh - y;
        }
    }
    return ScrRect{x, y, x + bestW, y + bestH};
}

// Height is extended before width, so the side columns are tested over the full new height and the
// area stays a solid rectangle.
void scrEncodeTight::ExtendSolidArea(const ScrRect& within, ScrRect& area, uint32_t colour) const {
    while (area.top > within.top && SameColour(area.left, area.top - 1, area.Width(), 1, colour)) --area.top;
    while (area.bottom < within.bottom && SameColour(area.left, area.bottom, area.Width(), 1, colour))
        ++area.bottom;
    while (area.left > within.left && SameColour(area.left - 1, area.top, 1, area.Height(), colour))
        --area.left;
    while (area.right < within.right && SameColour(area.right, area.top, 1, area.Height(), colour))
        ++area.right;
}

// One converted pixel stands for the whole area. The message is built in header_ and uses no zlib
// stream, so it leaves both the output buffer and the compression history alone.
void scrEncodeTight::SendSolidArea(const ScrRect& area) {
    ConvertPixels(frame_, work_.data(), ScrRect{area.left, area.top, area.left + 1, area.top + 1});
    WriteHeader(header_, area, kEncoding);
    header_[kHeaderSize] = kFill;
    uint32_t stored = 0;
    std::memcpy(&stored, work_.data(), size_t(translator_.OutBytesPerPixel()));
    const size_t length = kHeaderSize + 1 + PutPixel(header_ + kHeaderSize + 1, stored);
    Emit(header_, length);
    stats_.overhead += kHeaderSize;
    stats_.data += RawSize(area);
    stats_.encoded += length - kHeaderSize;
    stats_.sent += length;
}

// At table row 0, with 512 pixels and width 32, a 100x20 rectangle becomes columns of 32, 32, 32
// and 4 in bands of 16 and 4 rows: 8 pieces, of which 7 are emitted here.
size_t scrEncodeTight::Split(const ScrRect& rect) {
    const Parameters& conf = Conf();
    const int w = rect.Width(), h = rect.Height();
    if (w <= conf.maxRectWidth && w * h <= conf.maxRectSize) return EncodeSubrect(rect);
    const int subWidth = std::min(w, conf.maxRectWidth);
    const int subHeight = conf.maxRectSize / subWidth;
    for (int dy = rect.top; dy < rect.bottom; dy += subHeight) {
        for (int dx = rect.left; dx < rect.right; dx += subWidth) {
            const ScrRect sub{dx, dy, std::min(dx + subWidth, rect.right),
                              std::min(dy + subHeight, rect.bottom)};
            const size_t n = EncodeSubrect(sub);
            if (Broken()) return 0;
            if (sub.right == rect.right && sub.bottom == rect.bottom) return n;
            Emit(dest_, n);
        }
    }
    return 0;
}

// Compresses the work buffer into the output buffer; -1 means failure. Tight sends fewer than 12
// bytes as they are and without a length, so a 16x5 bitmap of 10 bytes never touches the stream.
long scrEncodeTight::Compress(int stream, size_t length, int level, int strategy) {
    if (length < 12) {
        std::memcpy(dest_, work_.data(), length);
        return long(length);
    }
    size_t produced = 0;
    switch (
        streams_[stream].Compress(work_.data(), length, dest_, destSize_, level, strategy, true, produced)) {
        case DeflateStream::Result::NotStarted:
            return -1;
        case DeflateStream::Result::Broken:
            // A stream that fails midway no longer matches the viewer's side, so the connection is
            // given up. A stream that never started only yields -1.
            BreakConnection(socket_, kModule, "deflate() call failed.");
            return -1;
        case DeflateStream::Result::Done:
            break;
    }
    // The length is known only after compressing, so it is added to the separately kept header,
    // which has to go out ahead of the data.
    headerBytes_ += PutCompactLength(header_ + headerBytes_, produced);
    return long(produced);
}
