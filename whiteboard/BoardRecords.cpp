/*
 * Turns the structs of the board protocol into flat byte records and back, with each field at a
 * fixed offset and 32-bit values going through PutLE32 and GetLE32. The record encoders start from
 * zero-filled buffers of the final size, so bytes they do not set go out as zero. The decoders
 * test no lengths or codes themselves: CheckRecord has to accept received bytes first, because it
 * proves that the offsets they read exist. A field moved in an encoder must move in its decoder
 * and in CheckRecord too.
 */
#include "BoardRecords.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"

namespace scribvel {

namespace {

// Signed values travel as the same 32 bits, so -1 is written as four 0xFF bytes and GetI32 gives
// -1 back.
void PutI32(uint8_t* p, int32_t v) {
    PutLE32(p, static_cast<uint32_t>(v));
}
int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(GetLE32(p));
}
// A key takes 12 bytes in the order ReadKey expects: meeting, user, object.
void WriteKey(uint8_t* at, const Key& key) {
    PutI32(at, key.meeting);
    PutI32(at + 4, key.user);
    PutI32(at + 8, key.object);
}

// Returns false in each case so that a check can refuse in one return statement; with a null why
// the reason is dropped.
bool Refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Relies on the shape codes 16 to 21 being contiguous; text (22) and picture (23) lie just
// outside.
bool IsShape(uint8_t code) {
    return code >= kPencil && code <= kFilledRectangle;
}

}  // namespace

// Writes field by field rather than copying the struct, so the layout does not depend on the
// compiler: five integers at 0 to 19, eight single bytes at 20 to 27, the face name at 28 to 59.
// The caller provides 60 bytes.
void LogFont::Write(uint8_t* out) const {
    PutI32(out, height);
    PutI32(out + 4, width);
    PutI32(out + 8, escapement);
    PutI32(out + 12, orientation);
    PutI32(out + 16, weight);
    // The order here is the wire order and has to match the indexes 20 to 27 in Read.
    const uint8_t bytes[8] = {italic,       underline,     strikeOut, charSet,
                              outPrecision, clipPrecision, quality,   pitchAndFamily};
    std::memcpy(out + 20, bytes, sizeof bytes);
    std::memcpy(out + 28, faceName, kFaceNameSize);
}

LogFont LogFont::Read(const uint8_t* in) {
    LogFont f;
    f.height = GetI32(in);
    f.width = GetI32(in + 4);
    f.escapement = GetI32(in + 8);
    f.orientation = GetI32(in + 12);
    f.weight = GetI32(in + 16);
    f.italic = in[20];
    f.underline = in[21];
    f.strikeOut = in[22];
    f.charSet = in[23];
    f.outPrecision = in[24];
    f.clipPrecision = in[25];
    f.quality = in[26];
    f.pitchAndFamily = in[27];
    // All 32 bytes are taken as they are, terminated or not; Face() therefore bounds its search.
    std::memcpy(f.faceName, in + 28, kFaceNameSize);
    return f;
}

std::string LogFont::Face() const {
    return std::string(faceName, strnlen(faceName, kFaceNameSize));
}

// Clearing first removes the tail of a longer earlier name, and copying at most 31 bytes leaves a
// final zero as terminator: a 40-byte name keeps its first 31 bytes.
void LogFont::SetFace(const std::string& face) {
    std::memset(faceName, 0, kFaceNameSize);
    std::memcpy(faceName, face.data(), std::min(face.size(), kFaceNameSize - 1));
}

Key ReadKey(const uint8_t* at) {
    return Key{GetI32(at), GetI32(at + 4), GetI32(at + 8)};
}
Rect ReadRect(const uint8_t* at) {
    return Rect{GetI32(at), GetI32(at + 4), GetI32(at + 8), GetI32(at + 12)};
}
void WriteRect(uint8_t* at, const Rect& r) {
    PutI32(at, r.left);
    PutI32(at + 4, r.top);
    PutI32(at + 8, r.right);
    PutI32(at + 12, r.bottom);
}
Point ReadPoint(const uint8_t* at) {
    return Point{GetI32(at), GetI32(at + 4)};
}
void WritePoint(uint8_t* at, Point p) {
    PutI32(at, p.x);
    PutI32(at + 4, p.y);
}

// A pencil gives 28 + 164 = 192 bytes, any other code 28 + 16 = 44.
Bytes EncodeShape(const ShapeRecord& s) {
    const bool pencil = s.code == kPencil;
    const size_t payload = pencil ? kPencilPayload : kShapePayload;
    Bytes r(kShapeHeaderSize + payload, 0);
    r[0] = s.code;
    r[1] = s.page;
    PutLE32(&r[4], s.colour);
    r[8] = s.width;
    PutI32(&r[12], static_cast<int32_t>(payload));
    WriteKey(&r[kShapeKeyOffset], s.key);
    // Surplus points are dropped and missing ones stay zero. A pencil with 25 points stores 20 of
    // them at offsets 28 to 187 and the count 20 at offset 188. An empty pencil gets count 0,
    // which CheckRecord refuses.
    const size_t count = std::min<size_t>(s.points.size(), pencil ? kPencilPoints : 2);
    for (size_t i = 0; i < count; ++i) WritePoint(&r[kShapeHeaderSize + 8 * i], s.points[i]);
    if (pencil) r[kPencilCountOffset] = static_cast<uint8_t>(count);
    return r;
}

ShapeRecord DecodeShape(const uint8_t* r) {
    ShapeRecord s;
    s.code = r[0];
    s.page = r[1];
    s.colour = GetLE32(r + 4);
    s.width = r[8];
    s.key = ReadKey(r + kShapeKeyOffset);
    // The cap at 20 keeps the reads inside the 160 bytes of points whatever the count byte says;
    // the other shapes yield exactly two points.
    const size_t count = s.code == kPencil ? std::min<size_t>(r[kPencilCountOffset], kPencilPoints) : 2;
    for (size_t i = 0; i < count; ++i) s.points.push_back(ReadPoint(r + kShapeHeaderSize + 8 * i));
    return s;
}

Bytes EncodeText(const TextRecord& t) {
    const size_t n = std::min(t.text.size(), kMaxTextBytes);
    // The extra byte stays zero and is the terminator, so "abc" makes a record of 96 + 3 + 1 = 100
    // bytes.
    Bytes r(kTextFixedSize + n + 1, 0);
    r[0] = kText;
    r[1] = t.page;
    t.font.Write(&r[4]);
    WriteKey(&r[kTextKeyOffset], t.key);
    WriteRect(&r[kTextRectOffset], t.rect);
    PutLE32(&r[92], t.colour);
    std::memcpy(&r[kTextFixedSize], t.text.data(), n);
    return r;
}

// Needs length to be at least 96, or the subtraction below would wrap to a huge bound.
TextRecord DecodeText(const uint8_t* r, size_t length) {
    TextRecord t;
    t.page = r[1];
    t.font = LogFont::Read(r + 4);
    t.key = ReadKey(r + kTextKeyOffset);
    t.rect = ReadRect(r + kTextRectOffset);
    t.colour = GetLE32(r + 92);
    const char* text = reinterpret_cast<const char*>(r + kTextFixedSize);
    // Stops at the first zero, so a wire record and the same record padded with zeros decode to
    // the same text.
    t.text.assign(text, strnlen(text, length - kTextFixedSize));
    return t;
}

Bytes EncodeControl(const ControlRecord& c) {
    Bytes r(kControlSize, 0);
    r[0] = c.code;
    r[1] = c.page;
    WriteKey(&r[4], c.key);
    WritePoint(&r[16], c.p0);
    WritePoint(&r[24], c.p1);
    return r;
}

ControlRecord DecodeControl(const uint8_t* r) {
    ControlRecord c;
    c.code = r[0];
    c.page = r[1];
    c.key = ReadKey(r + 4);
    c.p0 = ReadPoint(r + 16);
    c.p1 = ReadPoint(r + 24);
    return c;
}

Bytes EncodePaging(uint8_t code, uint8_t page) {
    return Bytes{code, page};
}

// Byte 1 stays zero because a part has no page; the page arrives with the end record.
Bytes EncodePicturePart(const Key& key, const uint8_t* data, size_t n) {
    Bytes r(kPartHeaderSize + n, 0);
    r[0] = kPicturePart;
    WriteKey(&r[4], key);
    PutI32(&r[16], static_cast<int32_t>(n));
    if (n) std::memcpy(&r[kPartHeaderSize], data, n);
    return r;
}

Bytes EncodePictureEnd(const PictureEndRecord& e) {
    Bytes r(kPictureEndSize, 0);
    r[0] = kPictureEnd;
    r[1] = e.page;
    WriteKey(&r[4], e.key);
    PutI32(&r[16], e.parts);
    PutI32(&r[20], e.total);
    WriteRect(&r[24], e.rect);
    return r;
}

PictureEndRecord DecodePictureEnd(const uint8_t* r) {
    PictureEndRecord e;
    e.page = r[1];
    e.key = ReadKey(r + 4);
    e.parts = GetI32(r + 16);
    e.total = GetI32(r + 20);
    e.rect = ReadRect(r + 24);
    return e;
}

// In each branch the length is tested before the fields it covers are read; keep that order when
// adding checks.
bool CheckRecord(const uint8_t* r, size_t length, std::string* why) {
    if (!r || length == 0) return Refuse(why, "empty record");
    const uint8_t code = r[0];
    // Every kind but the picture part carries its page at offset 1.
    auto pageOk = [&] { return length >= 2 && r[1] < kPageCount; };
    if (IsShape(code)) {
        if (length < kShapeHeaderSize) return Refuse(why, "shape shorter than its header");
        if (!pageOk()) return Refuse(why, "page above 9");
        const int32_t payload = GetI32(r + 12);
        const size_t expected = code == kPencil ? kPencilPayload : kShapePayload;
        if (payload < 0 || static_cast<size_t>(payload) != expected)
            return Refuse(why, "wrong payload length for the shape");
        if (length != kShapeHeaderSize + expected) return Refuse(why, "length differs from 28 + payload");
        // The exact length test above guarantees that offset 188 exists.
        if (code == kPencil && (r[kPencilCountOffset] == 0 || r[kPencilCountOffset] > kPencilPoints))
            return Refuse(why, "pencil point count outside 1 to 20");
        return true;
    }
    switch (code) {
        case kText: {
            if (length < kTextFixedSize + 1) return Refuse(why, "text shorter than 97 bytes");
            if (length > kTextFixedSize + kMaxTextBytes + 1)
                return Refuse(why, "text longer than 2,047 bytes");
            if (!pageOk()) return Refuse(why, "page above 9");
            // The terminator may lie anywhere in the text area; bytes after it are accepted and
            // ignored by DecodeText.
            if (!std::memchr(r + kTextFixedSize, 0, length - kTextFixedSize))
                return Refuse(why, "text without its terminator");
            // The font starts at offset 4 and its face name 28 bytes into it.
            if (!std::memchr(r + 4 + 28, 0, kFaceNameSize))
                return Refuse(why, "face name without its terminator");
            const int32_t height = GetI32(r + 4);
            if (height < -kMaxFontHeight || height > kMaxFontHeight)
                return Refuse(why, "font height out of range");
            return true;
        }
        case kPicturePart: {
            if (length < kPartHeaderSize) return Refuse(why, "picture part shorter than its header");
            const int32_t n = GetI32(r + 16);
            // The lower bound comes first so that the cast to size_t below cannot see a negative
            // value; n = 500 then demands exactly 520 bytes.
            if (n < 1 || n > static_cast<int32_t>(kMaxPartBytes))
                return Refuse(why, "picture part not 1 to 2,048 bytes");
            if (length != kPartHeaderSize + static_cast<size_t>(n))
                return Refuse(why, "picture part length mismatch");
            return true;
        }
        case kPictureEnd: {
            if (length < kPictureEndSize) return Refuse(why, "picture end shorter than 40 bytes");
            if (!pageOk()) return Refuse(why, "page above 9");
            const int32_t parts = GetI32(r + 16), total = GetI32(r + 20);
            if (total < 1 || static_cast<uint32_t>(total) > kMaxPictureBytes)
                return Refuse(why, "picture total outside 1 byte to 16 MiB");
            // The largest count is 16 MiB / 2,048 = 8,192, the number of full parts in the largest
            // picture.
            if (parts < 1 || static_cast<uint32_t>(parts) > kMaxPictureBytes / kMaxPartBytes)
                return Refuse(why, "picture part count out of range");
            return true;
        }
        case kDelete:
        case kMove:
            // Longer records pass, as only the first 32 bytes are read. The points may hold any
            // values, so users of them must cope with extremes.
            if (length < kControlSize) return Refuse(why, "control record shorter than 32 bytes");
            if (!pageOk()) return Refuse(why, "page above 9");
            return true;
        case kClearPage:
        case kSwitchPage:
            if (length < kPagingSize) return Refuse(why, "page record shorter than 2 bytes");
            if (!pageOk()) return Refuse(why, "page above 9");
            return true;
        // Code 23 ends here as well: the local picture form is refused when it arrives from
        // outside.
        default:
            return Refuse(why, "unknown record code");
    }
}

}  // namespace scribvel
