/*
 * Turns what a board does into strings, counters and byte vectors that a test can compare exactly.
 * The view and codec are handed to CPaintBoard, DrawPage fills a RecordingCanvas, and sent records
 * gather in SentRecords until Take removes them. A picture's size survives encoding and decoding
 * because FakeJpeg writes it into the header and JpegDimensions reads it back; its pixels do not
 * exist. SentRecords is one store for the whole program, so a test has to call Take before it
 * starts, or it also sees records left by an earlier one.
 */
#pragma once
// Stand-ins around the board model for its tests: a canvas that writes each drawing call as a line, a
// view that counts redraws, a codec whose "JPEG" is a bare frame header of the picture's size plus filler,
// and a send callback that keeps every record.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "PaintBoard.h"

namespace scribvel::test {

inline std::string Pt(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}
// The corners are printed as stored, without sorting, so a rectangle dragged up and to the left
// reads differently from its mirror image.
inline std::string Box(const Rect& r) {
    return Pt({r.left, r.top}) + "-" + Pt({r.right, r.bottom});
}
// No leading zeros: 0x00FF00 becomes "ff00" and 0 becomes "0". Eight digits and the terminator fit
// the buffer.
inline std::string Hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "%x", v);
    return s;
}

class RecordingCanvas final : public BoardCanvas {
public:
    std::vector<std::string> calls;
    void Polyline(const std::vector<Point>& points, uint32_t colour, int width) override {
        std::string s = "polyline";
        for (Point p : points) s += " " + Pt(p);
        calls.push_back(s + " c=" + Hex(colour) + " w=" + std::to_string(width));
    }
    void Line(Point a, Point b, uint32_t colour, int width) override {
        calls.push_back("line " + Pt(a) + "-" + Pt(b) + " c=" + Hex(colour) + " w=" + std::to_string(width));
    }
    void Ellipse(const Rect& r, uint32_t colour, int width, bool filled) override {
        calls.push_back(std::string(filled ? "filled-ellipse " : "ellipse ") + Box(r) + " c=" + Hex(colour) +
                        " w=" + std::to_string(width));
    }
    void Rectangle(const Rect& r, uint32_t colour, int width, bool filled) override {
        calls.push_back(std::string(filled ? "filled-rectangle " : "rectangle ") + Box(r) +
                        " c=" + Hex(colour) + " w=" + std::to_string(width));
    }
    void Text(const LogFont& font, int codePage, const std::vector<std::string>& lines, Point at,
              uint32_t colour) override {
        std::string s = "text cp=" + std::to_string(codePage) + " set=" + std::to_string(font.charSet) +
                        " at " + Pt(at) + " c=" + Hex(colour);
        // The brackets keep line boundaries visible, even for an empty line or one that ends in a
        // space.
        for (const std::string& line : lines) s += " [" + line + "]";
        calls.push_back(s);
    }
    void Picture(const BoardPicture& picture, const Rect& r) override {
        calls.push_back("picture " + std::to_string(picture.Width()) + "x" +
                        std::to_string(picture.Height()) + " in " + Box(r));
    }
    void DottedFrame(const Rect& r) override { calls.push_back("frame " + Box(r)); }
};

class StubView final : public BoardView {
public:
    Point scroll;
    int redraws = 0;
    std::vector<int> pagesSelected;
    Point ScrollPosition() const override { return scroll; }
    void Redraw() override { ++redraws; }
    void PageSelected(int page) override { pagesSelected.push_back(page); }
};

class StubPicture final : public BoardPicture {
public:
    StubPicture(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }

private:
    int w_, h_;
};

// A JPEG start and a baseline frame header announcing w x h, padded to size bytes.
inline std::vector<uint8_t> FakeJpeg(int w, int h, size_t size) {
    // Height comes before width, each with its high byte first: 640 x 480 gives 01 E0 02 80. The
    // segment length 0x000B counts its own two bytes and the nine after them. Sizes above 65535
    // lose their upper bits.
    std::vector<uint8_t> d{0xFF,
                           0xD8,
                           0xFF,
                           0xC0,
                           0x00,
                           0x0B,
                           8,
                           static_cast<uint8_t>(h >> 8),
                           static_cast<uint8_t>(h),
                           static_cast<uint8_t>(w >> 8),
                           static_cast<uint8_t>(w),
                           1,
                           1,
                           0x11,
                           0};
    // Padding only lengthens: a size below the 15 header bytes still returns all 15.
    if (d.size() < size) d.resize(size, 0x5A);
    return d;
}

class StubCodec final : public PictureCodec {
public:
    // Zero makes EncodeJpeg return an empty vector, which is how a test provokes an encoding
    // failure.
    size_t encodedSize = 600;  // bytes EncodeJpeg answers
    int decodes = 0;
    std::shared_ptr<BoardPicture> DecodeJpeg(const std::vector<uint8_t>& data) override {
        // Counted before the header is read, so a refused decode counts too and zero proves that
        // the board never asked.
        ++decodes;
        int w = 0, h = 0;
        if (!JpegDimensions(data, &w, &h)) return nullptr;
        return std::make_shared<StubPicture>(w, h);
    }
    std::vector<uint8_t> EncodeJpeg(const BoardPicture& p) override {
        return encodedSize ? FakeJpeg(p.Width(), p.Height(), encodedSize) : std::vector<uint8_t>{};
    }
};

// Every record the board sends, from any thread.
struct SentRecords {
    static std::mutex& Lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<Bytes>& All() {
        static std::vector<Bytes> v;
        return v;
    }
    // Copies the bytes under the lock, so the caller may reuse its buffer at once. Returning the
    // full length reports the whole record as sent.
    static int Keep(const char* record, int len) {
        std::lock_guard<std::mutex> g(Lock());
        All().emplace_back(record, record + len);
        return len;
    }
    // Fetching and emptying happen under one lock, so a record arriving from a sender thread lands
    // either in this result or in the next.
    static std::vector<Bytes> Take() {
        std::lock_guard<std::mutex> g(Lock());
        return std::exchange(All(), {});
    }
};

}  // namespace scribvel::test
