#pragma once
// The whiteboard's records as they travel between participants: codes, sizes, field offsets, the
// element key, builders of every kind, and the check every received record passes before it is used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scribvel {

enum RecordCode : uint8_t {
    kPencil = 16,
    kLine = 17,
    kEllipse = 18,
    kRectangle = 19,
    kFilledEllipse = 20,
    kFilledRectangle = 21,
    kText = 22,
    kPicture = 23,  // local form only, never sent
    kPicturePart = '0',
    kPictureEnd = '1',
    kDelete = '!',
    kClearPage = '"',
    kMove = '#',
    kSwitchPage = '$',
};

inline constexpr int kPageCount = 10;
inline constexpr int kBoardSize = 2000;
inline constexpr size_t kShapeHeaderSize = 28;
inline constexpr size_t kPencilPayload = 164;
inline constexpr size_t kShapePayload = 16;
inline constexpr int kPencilPoints = 20;
inline constexpr size_t kPencilCountOffset = kShapeHeaderSize + 160;
inline constexpr size_t kTextFixedSize = 96;  // the text follows
inline constexpr size_t kMaxTextBytes = 2047;
inline constexpr size_t kTextElementSize = kTextFixedSize + kMaxTextBytes + 1;  // 2144
inline constexpr size_t kControlSize = 32;
inline constexpr size_t kPagingSize = 2;
inline constexpr size_t kPartHeaderSize = 20;
inline constexpr size_t kMaxPartBytes = 2048;
inline constexpr size_t kPictureEndSize = 40;
inline constexpr uint32_t kMaxPictureBytes = 16u << 20;
inline constexpr int kMaxFontHeight = 1000;  // pixels, either sign
inline constexpr size_t kLogFontSize = 60;
inline constexpr size_t kFaceNameSize = 32;

struct Point {
    int32_t x = 0, y = 0;
    friend bool operator==(Point, Point) = default;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t Width() const { return int64_t{right} - left; }
    int64_t Height() const { return int64_t{bottom} - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Who made an element: the meeting and user ids of its creator and the creator's object counter.
struct Key {
    int32_t meeting = 0, user = 0, object = 0;
    friend bool operator==(const Key&, const Key&) = default;
    friend bool operator<(const Key& a, const Key& b) {
        if (a.meeting != b.meeting) return a.meeting < b.meeting;
        if (a.user != b.user) return a.user < b.user;
        return a.object < b.object;
    }
};

// The 60-byte font description a text record carries, field for field.
struct LogFont {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    char faceName[kFaceNameSize] = {};

    void Write(uint8_t* out) const;
    static LogFont Read(const uint8_t* in);
    std::string Face() const;  // up to the terminator (or all 32 bytes)
    void SetFace(const std::string& face);
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// The shape being described: code 16 to 21, page, colour (0x00BBGGRR), pen width, key and points
// (two for the shapes, 1 to 20 for a pencil part).
struct ShapeRecord {
    uint8_t code = kLine;
    uint8_t page = 0;
    uint32_t colour = 0;
    uint8_t width = 1;
    Key key;
    std::vector<Point> points;
};

struct TextRecord {
    uint8_t page = 0;
    LogFont font;
    Key key;
    Rect rect;
    uint32_t colour = 0;
    std::string text;  // bytes in the code page of the font's character set, without the terminator
};

// Delete and move.
struct ControlRecord {
    uint8_t code = kDelete;
    uint8_t page = 0;
    Key key;
    Point p0, p1;
};

struct PictureEndRecord {
    uint8_t page = 0;
    Key key;
    int32_t parts = 0;
    int32_t total = 0;
    Rect rect;
};

using Bytes = std::vector<uint8_t>;

// Coordinates come from peers and may be anything: sums wrap as the 32-bit fields do, bounds saturate.
inline int32_t AddWrap(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Builders: the record exactly as it goes on the wire (the pencil always in its full 192 bytes).
Bytes EncodeShape(const ShapeRecord& shape);
// The text cut to 2,047 bytes; wire length 97 + text length.
Bytes EncodeText(const TextRecord& text);
Bytes EncodeControl(const ControlRecord& control);
Bytes EncodePaging(uint8_t code, uint8_t page);
Bytes EncodePicturePart(const Key& key, const uint8_t* data, size_t n);
Bytes EncodePictureEnd(const PictureEndRecord& end);

// Readers of records that passed CheckRecord.
ShapeRecord DecodeShape(const uint8_t* record);
TextRecord DecodeText(const uint8_t* record, size_t length);
ControlRecord DecodeControl(const uint8_t* record);
PictureEndRecord DecodePictureEnd(const uint8_t* record);

// Whether a received record may be used: a known code, page 0 to 9, the fixed part and payload lengths,
// pencil counts 1 to 20, the text's and the face name's terminators, a bounded font height, text records
// of at most 97 + 2,047 bytes, picture parts of 1 to 2,048 bytes and end records within 16 MiB. On
// refusal *why says what was wrong.
bool CheckRecord(const uint8_t* record, size_t length, std::string* why = nullptr);

// Fields of stored elements in wire form.
inline constexpr size_t kShapeKeyOffset = 16;
inline constexpr size_t kTextKeyOffset = 64;
inline constexpr size_t kTextRectOffset = 76;
Key ReadKey(const uint8_t* at);
Rect ReadRect(const uint8_t* at);
void WriteRect(uint8_t* at, const Rect& rect);
Point ReadPoint(const uint8_t* at);
void WritePoint(uint8_t* at, Point p);

}  // namespace scribvel
