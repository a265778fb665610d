// The record format: every fixture (written from the layouts by make-fixtures.py, not by the library)
// passes the checks and comes back byte for byte through the library's readers and builders; damaged
// records are refused for the right reason.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "BoardRecords.h"
#include "base/ByteOrder.h"

namespace scribvel {
namespace {

namespace fs = std::filesystem;

// Binary mode and the stream buffer iterator keep every byte, white space included. A name with no
// file gives an empty vector, not an error, so the round trip test asserts that there are bytes
// before it reads the first.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(fs::path(PARLEVO_SOURCE_DIR) / "tests/whiteboard/fixtures" / (name + ".bin"),
                     std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Picks the reader and builder by the code in byte 0, so r must not be empty. A code without a
// case of its own is taken for a shape; a new kind of record that is not one needs a case here.
Bytes RoundTrip(const Bytes& r) {
    switch (r[0]) {
        case kText:
            return EncodeText(DecodeText(r.data(), r.size()));
        case kDelete:
        case kMove:
            return EncodeControl(DecodeControl(r.data()));
        case kClearPage:
        case kSwitchPage:
            return EncodePaging(r[0], r[1]);
        case kPicturePart:
            // The key is read at offset 4 and the data starts at 20. The length stored at 16 is
            // not passed on, so the builder has to write it again from the data's size.
            return EncodePicturePart(ReadKey(&r[4]), &r[20], r.size() - 20);
        case kPictureEnd:
            return EncodePictureEnd(DecodePictureEnd(r.data()));
        default:
            return EncodeShape(DecodeShape(r.data()));
    }
}

TEST(Records, EveryFixturePassesTheChecksAndRoundTrips) {
    int seen = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(PARLEVO_SOURCE_DIR) / "tests/whiteboard/fixtures")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const Bytes r = ReadFixture(name);
        ASSERT_FALSE(r.empty());
        std::string why;
        EXPECT_TRUE(CheckRecord(r.data(), r.size(), &why)) << why;
        EXPECT_EQ(RoundTrip(r), r);
        ++seen;
    }
    // Keeps the test from passing on a folder that has lost its fixtures, where the loop checks
    // little or nothing.
    EXPECT_GE(seen, 16);
}

TEST(Records, FieldsAreReadAtTheirOffsets) {
    const ShapeRecord pencil = DecodeShape(ReadFixture("pencil").data());
    EXPECT_EQ(pencil.page, 2);
    EXPECT_EQ(pencil.colour, 0x0000FFu);
    EXPECT_EQ(pencil.width, 3);
    EXPECT_EQ(pencil.key, (Key{7, 1001, 12345}));
    ASSERT_EQ(pencil.points.size(), 5u);
    EXPECT_EQ(pencil.points[4], (Point{40, 41}));

    const ShapeRecord line = DecodeShape(ReadFixture("line").data());
    EXPECT_EQ(line.points[0], (Point{100, 200}));  // as drawn, not put in order
    EXPECT_EQ(line.points[1], (Point{50, 20}));

    const Bytes t = ReadFixture("text-gb2312");
    const TextRecord text = DecodeText(t.data(), t.size());
    // The raw byte is checked beside the decoded field, to tell a wrong fixture from a decoder
    // that reads at another offset.
    EXPECT_EQ(t[27], 134) << "the character set sits at offset 27";
    EXPECT_EQ(text.font.charSet, 134);
    EXPECT_EQ(text.font.height, -16);
    EXPECT_EQ(text.font.Face(), "SimSun");
    EXPECT_EQ(text.rect, (Rect{10, 20, 110, 40}));
    // Three different bytes show up a swapped order: in 0x00BBGGRR this is blue 0x11, green 0x22
    // and red 0x33.
    EXPECT_EQ(text.colour, 0x112233u);
    EXPECT_EQ(t.size(), 97 + text.text.size());

    const ControlRecord move = DecodeControl(ReadFixture("move").data());
    EXPECT_EQ(move.p0, (Point{100, 100}));
    EXPECT_EQ(move.p1, (Point{130, 90}));
    const PictureEndRecord end = DecodePictureEnd(ReadFixture("picture-end").data());
    EXPECT_EQ(end.parts, 1);
    EXPECT_EQ(end.total, 6);
    EXPECT_EQ(end.rect, (Rect{10, 10, 74, 58}));
}

TEST(Records, TextIsCutTo2047BytesAndShapesFillTheirFullLength) {
    TextRecord t;
    t.text.assign(3000, 'x');
    const Bytes wire = EncodeText(t);
    // 96 fixed bytes, 2047 of text and the terminator, 2144 in all. This is the longest text the
    // checks accept: the "too long" row below has one byte more and is refused.
    EXPECT_EQ(wire.size(), 97u + 2047u);
    EXPECT_EQ(wire.back(), 0);
    EXPECT_TRUE(CheckRecord(wire.data(), wire.size()));
    ShapeRecord s;
    s.code = kPencil;
    s.points.assign(25, Point{1, 2});
    const Bytes pencil = EncodeShape(s);
    // 28 header bytes and 164 of payload: 20 points of 8 bytes make 160, and 4 bytes are left. The
    // pencil fixture has only 5 points but the same size, so the count byte tells how many are in
    // use.
    EXPECT_EQ(pencil.size(), 192u);
    EXPECT_EQ(pencil[kPencilCountOffset], 20) << "never more than 20 points";
}

// Each row damages one fixture and names the check that must refuse it.
struct Damage {
    const char* fixture;
    const char* what;
    std::function<void(Bytes&)> apply;
    // Compared as a whole with the text CheckRecord gives, so a message reworded there must be
    // changed here too.
    const char* why;
};

TEST(Records, DamagedRecordsAreRefused) {
    // Overwrites four bytes in place, so the record must already reach at + 4. The rows hold it by
    // reference, so it has to be declared before them.
    auto putI32 = [](Bytes& r, size_t at, int32_t v) { PutLE32(&r[at], static_cast<uint32_t>(v)); };
    // The line fixture is 28 + 16 = 44 bytes, the pencil 28 + 164 = 192. Their rows swap the
    // payload figures at offset 12: a length right for one shape must be refused for the other. A
    // record cut short may break several rules, so its row also fixes which check speaks first.
    const std::vector<Damage> rows{
        {"line", "page 10", [](Bytes& r) { r[1] = 10; }, "page above 9"},
        {"pencil", "page 255", [](Bytes& r) { r[1] = 255; }, "page above 9"},
        {"line", "44 bytes saying 164", [&](Bytes& r) { putI32(r, 12, 164); },
         "wrong payload length for the shape"},
        {"pencil", "192 bytes saying 16", [&](Bytes& r) { putI32(r, 12, 16); },
         "wrong payload length for the shape"},
        {"line", "one byte short", [](Bytes& r) { r.pop_back(); }, "length differs from 28 + payload"},
        {"line", "header cut", [](Bytes& r) { r.resize(20); }, "shape shorter than its header"},
        {"pencil", "count 0", [](Bytes& r) { r[kPencilCountOffset] = 0; },
         "pencil point count outside 1 to 20"},
        {"pencil", "count 21", [](Bytes& r) { r[kPencilCountOffset] = 21; },
         "pencil point count outside 1 to 20"},
        {"text-ansi", "no terminator", [](Bytes& r) { r.back() = 'x'; }, "text without its terminator"},
        {"text-ansi", "fixed part cut", [](Bytes& r) { r.resize(96); }, "text shorter than 97 bytes"},
        {"text-ansi", "too long",
         [](Bytes& r) {
             // Only the length may be wrong here: the record grows to 2048 bytes of text and still
             // ends in a zero, so the terminator check has nothing to refuse.
             r.resize(97 + 2048, 'a');
             r.back() = 0;
         },
         "text longer than 2,047 bytes"},
        {"text-ansi", "face unterminated", [](Bytes& r) { std::memset(&r[32], 'F', 32); },
         "face name without its terminator"},
        {"text-ansi", "font height 5000", [&](Bytes& r) { putI32(r, 4, 5000); }, "font height out of range"},
        {"text-ansi", "font height -5000", [&](Bytes& r) { putI32(r, 4, -5000); },
         "font height out of range"},
        {"text-ansi", "page 10", [](Bytes& r) { r[1] = 10; }, "page above 9"},
        {"picture-part", "n 0",
         [&](Bytes& r) {
             putI32(r, 16, 0);
             r.resize(20);
         },
         "picture part not 1 to 2,048 bytes"},
        {"picture-part", "n 2049",
         [&](Bytes& r) {
             // The size is made to agree with n, 20 + 2049 = 2069 bytes, so the refusal must come
             // from the range and not from a length mismatch.
             putI32(r, 16, 2049);
             r.resize(20 + 2049);
         },
         "picture part not 1 to 2,048 bytes"},
        {"picture-part", "n says more than sent", [&](Bytes& r) { putI32(r, 16, 7); },
         "picture part length mismatch"},
        {"picture-part", "n negative", [&](Bytes& r) { putI32(r, 16, -1); },
         "picture part not 1 to 2,048 bytes"},
        {"picture-end", "total 16 MiB + 1", [&](Bytes& r) { putI32(r, 20, (16 << 20) + 1); },
         "picture total outside 1 byte to 16 MiB"},
        {"picture-end", "total 0", [&](Bytes& r) { putI32(r, 20, 0); },
         "picture total outside 1 byte to 16 MiB"},
        {"picture-end", "parts -1", [&](Bytes& r) { putI32(r, 16, -1); }, "picture part count out of range"},
        {"picture-end", "39 bytes", [](Bytes& r) { r.pop_back(); }, "picture end shorter than 40 bytes"},
        {"delete", "31 bytes", [](Bytes& r) { r.pop_back(); }, "control record shorter than 32 bytes"},
        {"move", "page 12", [](Bytes& r) { r[1] = 12; }, "page above 9"},
        {"switch", "page 10", [](Bytes& r) { r[1] = 10; }, "page above 9"},
        {"clear", "one byte", [](Bytes& r) { r.pop_back(); }, "page record shorter than 2 bytes"},
        {"clear", "unknown code", [](Bytes& r) { r[0] = 23; }, "unknown record code"},
        {"clear", "code 0", [](Bytes& r) { r[0] = 0; }, "unknown record code"},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(std::string(row.fixture) + ": " + row.what);
        Bytes r = ReadFixture(row.fixture);
        row.apply(r);
        std::string why;
        EXPECT_FALSE(CheckRecord(r.data(), r.size(), &why));
        // A refusal alone proves little, as another check might have caught the damage; the reason
        // shows that the intended one did.
        EXPECT_EQ(why, row.why);
    }
    // No data and no place for a reason: the check must refuse without touching either pointer.
    EXPECT_FALSE(CheckRecord(nullptr, 0));
}

}  // namespace
}  // namespace scribvel
