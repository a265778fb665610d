// Pictures: cutting into parts and joining them again, the assembly table's bounds, the picture senders
// (paced, stopped by new ids and by clearing, joined when the board goes) and what a receiver shows.
#include <gtest/gtest.h>

#include <thread>

#include "BoardStubs.h"
#include "SaveName.h"
#include "support/WaitUntil.h"

namespace scribvel {
namespace {

using namespace scribvel::test;
using namespace std::chrono_literals;

std::vector<uint8_t> Data(size_t n) {
    std::vector<uint8_t> d(n);
    // The term i / 251 makes the parts differ. i * 7 alone repeats every 256 bytes, and 2048 is a
    // multiple of 256, so all full parts would be equal and joining them in the wrong order would
    // go unnoticed.
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return d;
}

// Only for the last record of a split picture; the code of the record is not checked here.
PictureEndRecord EndOf(const Bytes& record) {
    return DecodePictureEnd(record.data());
}

TEST(PictureSplit, PartsOfAtMost2048BytesThenTheEnd) {
    const Key key{3, 4, 5};
    struct Row {
        size_t bytes;
        size_t parts;
        size_t lastPart;
    };
    // A full 2048 bytes need no second part, while one byte more makes a part of a single byte.
    // For 600000 bytes, 292 full parts hold 598016 and the last one the remaining 1984.
    for (const Row& row :
         std::vector<Row>{{2048, 1, 2048}, {2049, 2, 1}, {600000, 293, 600000 - 292 * 2048}, {1, 1, 1}}) {
        SCOPED_TRACE(row.bytes);
        const auto data = Data(row.bytes);
        const auto records = SplitPicture(data, key, 6, Rect{1, 2, 3, 4});
        ASSERT_EQ(records.size(), row.parts + 1);
        for (size_t i = 0; i < row.parts; ++i) {
            EXPECT_TRUE(CheckRecord(records[i].data(), records[i].size()));
            // Each part puts 20 bytes in front of its data.
            EXPECT_EQ(records[i].size(), 20 + (i + 1 < row.parts ? 2048 : row.lastPart));
        }
        const PictureEndRecord end = EndOf(records.back());
        EXPECT_EQ(end.parts, static_cast<int32_t>(row.parts));
        EXPECT_EQ(end.total, static_cast<int32_t>(row.bytes));
        EXPECT_EQ(end.page, 6);
        EXPECT_EQ(end.rect, (Rect{1, 2, 3, 4}));
        // And joined again.
        PictureAssembly table;
        for (size_t i = 0; i < row.parts; ++i) table.AddPart(records[i].data(), records[i].size());
        // Complete returns the joined bytes and forgets the picture, so the table is empty again
        // and its byte count is back at zero, overhead included.
        EXPECT_EQ(table.Complete(end), data);
        EXPECT_EQ(table.Pictures(), 0u);
        EXPECT_EQ(table.BytesHeld(), 0u);
    }
    EXPECT_TRUE(SplitPicture({}, key, 0, Rect{}).empty()) << "no data: no parts and no end";
}

TEST(PictureAssemblyTest, SurplusPartsDropTheEarliestAndMissingPartsDropThePicture) {
    // 5000 bytes make parts of 2048, 2048 and 904, so index 3 in the records is the end.
    const auto data = Data(5000);
    const Key key{1, 2, 3};
    const auto records = SplitPicture(data, key, 0, Rect{});
    PictureAssembly table;
    // A stray early part, then the three real ones: the last three in arrival order are joined.
    const Bytes stray = EncodePicturePart(key, data.data(), 100);
    table.AddPart(stray.data(), stray.size());
    for (size_t i = 0; i < 3; ++i) table.AddPart(records[i].data(), records[i].size());
    // Four parts are held and the end announces three, so the 100 stray bytes that came first are
    // left out. Parts are matched by arrival order, which means a sender has to deliver them in
    // sequence.
    EXPECT_EQ(table.Complete(EndOf(records[3])), data);
    // One part missing: nothing, and the parts are gone.
    table.AddPart(records[0].data(), records[0].size());
    table.AddPart(records[2].data(), records[2].size());
    // Two parts are held where three are announced. The failed attempt also removes them;
    // otherwise they would mix with a later picture under the same key.
    EXPECT_FALSE(table.Complete(EndOf(records[3])));
    EXPECT_EQ(table.Pictures(), 0u);
    // An end without parts.
    EXPECT_FALSE(table.Complete(EndOf(records[3])));
    // Parts that overrun the announced total.
    for (size_t i = 0; i < 3; ++i) table.AddPart(records[i].data(), records[i].size());
    // The number of parts is right but they hold 5000 bytes, more than the 4000 now announced. The
    // total has to be checked as well as the count.
    PictureEndRecord shortEnd = EndOf(records[3]);
    shortEnd.total = 4000;
    EXPECT_FALSE(table.Complete(shortEnd));
}

TEST(PictureAssemblyTest, TheTableIsBoundedAndIncompletePicturesExpire) {
    PictureAssembly::Limits limits;
    limits.perPicture = 5000;
    limits.total = 9000;
    limits.expiry = 60s;
    PictureAssembly table(limits);
    const auto data = Data(2048);
    // Arrival times are passed in from here on, so a wait of two minutes is tested without
    // sleeping.
    const auto t0 = PictureAssembly::Clock::now();
    // The pictures share their bytes and differ only in the object id, which is enough to keep
    // them apart in the table.
    auto part = [&](int object, size_t n = 2048) {
        return EncodePicturePart(Key{1, 1, object}, data.data(), n);
    };
    const Bytes a = part(1), b = part(2);
    table.AddPart(a.data(), a.size(), t0);
    table.AddPart(a.data(), a.size(), t0);
    constexpr size_t kOverhead = PictureAssembly::kPartOverhead;
    EXPECT_EQ(table.BytesHeld(), 4096u + 2 * kOverhead);
    // Three parts are 6144 bytes of data. The whole picture goes, including what was already held,
    // because a picture with a gap could never be completed.
    table.AddPart(a.data(), a.size(), t0 + 1s);  // over 5000 for that picture: it is dropped
    EXPECT_EQ(table.Pictures(), 0u);
    EXPECT_EQ(table.BytesHeld(), 0u);
    // The total bound drops the picture that waited longest.
    const Bytes c = part(3);
    table.AddPart(a.data(), a.size(), t0 + 2s);
    table.AddPart(b.data(), b.size(), t0 + 3s);
    table.AddPart(b.data(), b.size(), t0 + 4s);
    table.AddPart(c.data(), c.size(), t0 + 5s);
    table.AddPart(c.data(), c.size(), t0 + 6s);
    // Five parts hold 10240 bytes of data alone, over the total of 9000. Picture 1 arrived first
    // and is dropped, which leaves two parts each of pictures 2 and 3.
    EXPECT_LE(table.BytesHeld(), 9000u);
    EXPECT_EQ(table.Pictures(), 2u);
    // Everything idle past the expiry goes with the next arrival.
    const Bytes d = part(4, 10);
    // The last part before this one came at 6 s, so both waiting pictures have been idle for well
    // over 60 s. The sweep is part of AddPart; no timer is involved.
    table.AddPart(d.data(), d.size(), t0 + 120s);
    EXPECT_EQ(table.Pictures(), 1u);
    EXPECT_EQ(table.BytesHeld(), 10u + kOverhead);
}

TEST(PictureAssemblyTest, TinyPartsAreBoundedByTheirCountAndTheirOverhead) {
    const uint8_t byte = 0x5A;
    const Bytes a = EncodePicturePart(Key{1, 1, 1}, &byte, 1), b = EncodePicturePart(Key{1, 1, 2}, &byte, 1);
    const auto t0 = PictureAssembly::Clock::now();
    // 8,192 parts of one byte fill a picture (16 MiB in parts of 2,048); one more drops it.
    PictureAssembly table;
    for (size_t i = 0; i < 8192; ++i) table.AddPart(a.data(), a.size(), t0);
    EXPECT_EQ(table.Pictures(), 1u);
    // The fixed cost per part is counted besides the data. Counting data alone, these parts would
    // come to just 8192 bytes, however much memory their bookkeeping takes.
    EXPECT_EQ(table.BytesHeld(), 8192 * (1 + PictureAssembly::kPartOverhead));
    table.AddPart(a.data(), a.size(), t0);
    EXPECT_EQ(table.Pictures(), 0u);
    EXPECT_EQ(table.BytesHeld(), 0u);
    // The total bound counts each part's overhead: ten one-byte parts fill a table of ten parts' cost.
    PictureAssembly::Limits limits;
    limits.total = 10 * (1 + PictureAssembly::kPartOverhead);
    PictureAssembly small(limits);
    // Six and four parts reach the limit exactly, which is still allowed. The second picture
    // starts a second later, so that the first is clearly the older one.
    for (int i = 0; i < 6; ++i) small.AddPart(a.data(), a.size(), t0);
    for (int i = 0; i < 4; ++i) small.AddPart(b.data(), b.size(), t0 + 1s);
    EXPECT_EQ(small.Pictures(), 2u);
    small.AddPart(b.data(), b.size(), t0 + 2s);  // the eleventh: the older picture goes
    EXPECT_EQ(small.Pictures(), 1u);
    // Six parts leave with the older picture, and the four of the other one plus the new arrival
    // remain.
    EXPECT_EQ(small.BytesHeld(), 5 * (1 + PictureAssembly::kPartOverhead));
    const uint8_t five[5] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
    PictureEndRecord end;
    end.key = Key{1, 1, 2};
    end.parts = 5;
    end.total = 5;
    EXPECT_EQ(small.Complete(end), std::vector<uint8_t>(five, five + 5));
}

TEST(JpegHeader, DimensionsAreReadWithoutDecoding) {
    int w = 0, h = 0;
    EXPECT_TRUE(JpegDimensions(FakeJpeg(640, 480, 100), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    auto withApp0 = FakeJpeg(30, 20, 0);
    // The inserted segment states a length of 4, which counts the two length bytes and two bytes
    // of content. The reader has to step over it by that length to reach the frame header.
    withApp0.insert(withApp0.begin() + 2, {0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46});
    EXPECT_TRUE(JpegDimensions(withApp0, &w, &h));
    EXPECT_EQ(w, 30);
    EXPECT_FALSE(JpegDimensions({0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF}, &w, &h)) << "segment past the end";
    // Without the opening FF D8 the data is refused at once.
    EXPECT_FALSE(JpegDimensions({0x89, 'P', 'N', 'G'}, &w, &h));
    EXPECT_FALSE(JpegDimensions({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, &w, &h)) << "scan before any frame";
}

// Two boards with nothing between them: what the sender sends collects in SentRecords, and a test
// passes it on through Receive. Views and codecs are declared first, so they outlive the boards
// and the threads that these run.
class PictureBoardTest : public testing::Test {
protected:
    void SetUp() override {
        SentRecords::Take();
        sender_.SetSendFunc(&SentRecords::Keep);
        sender_.SetIds(9, 8);
        // No pause between parts, so large pictures go through quickly; tests about stopping set a
        // longer interval.
        sender_.SetPartInterval(0ms);
    }
    void Receive(const Bytes& r) { receiver_.OnPacket(r.data(), r.size()); }

    StubView senderView_, receiverView_;
    StubCodec senderCodec_, receiverCodec_;
    CPaintBoard sender_{senderView_, senderCodec_};
    CPaintBoard receiver_{receiverView_, receiverCodec_};
};

TEST_F(PictureBoardTest, APictureIsShownAtOnceAndSentPartByPartToEveryReceiver) {
    senderCodec_.encodedSize = 600000;
    senderView_.scroll = Point{100, 50};
    ASSERT_TRUE(
        sender_.SendPicture(std::make_shared<StubPicture>(64, 48), senderView_.scroll, Point{10, 20}));
    ASSERT_EQ(sender_.Page(0).size(), 1u) << "shown and stored at once";
    // Scroll (100,50) plus the position (10,20) gives 110,70, and adding the picture's 64 x 48
    // gives 174,118.
    EXPECT_EQ(sender_.Page(0)[0].Box(), (Rect{110, 70, 174, 118}));
    // The records come from another thread, so they are taken only once no sender is running.
    // Taking them earlier could miss the end record, without which the receiver shows nothing.
    ASSERT_TRUE(WaitUntil([&] { return sender_.PictureSendersRunning() == 0; }, 10s));
    const auto sent = SentRecords::Take();
    ASSERT_EQ(sent.size(), 294u);
    EXPECT_EQ(EndOf(sent.back()).parts, 293);
    for (const Bytes& r : sent) Receive(r);
    ASSERT_EQ(receiver_.Page(0).size(), 1u);
    test::RecordingCanvas canvas;
    receiver_.DrawPage(canvas);
    EXPECT_EQ(canvas.calls, std::vector<std::string>{"picture 64x48 in 110,70-174,118"});
    // Both sides store the same key, so a later move or delete can name the picture on either
    // board.
    EXPECT_EQ(receiver_.Page(0)[0].GetKey(), sender_.Page(0)[0].GetKey());
}

TEST_F(PictureBoardTest, OversizedHeadersAreNotDecodedAndRectanglesAreClamped) {
    const Key key{1, 1, 1};
    auto deliver = [&](const std::vector<uint8_t>& jpeg, Rect r) {
        for (const Bytes& rec : SplitPicture(jpeg, key, 0, r)) Receive(rec);
    };
    // The header announces 60000 x 60000 in just 3000 bytes of data. The size has to be checked
    // before the codec is called, because decoding is what would need the memory.
    deliver(FakeJpeg(60000, 60000, 3000), Rect{0, 0, 10, 10});
    EXPECT_EQ(receiverCodec_.decodes, 0) << "a decompression bomb is refused from its header";
    EXPECT_TRUE(receiver_.Page(0).empty());
    deliver(FakeJpeg(50, 50, 300), Rect{-400, 1900, 2147483647, 2147483647});
    ASSERT_EQ(receiver_.Page(0).size(), 1u);
    // Each edge is limited to the range 0 to 2000 by itself: -400 becomes 0, 1900 stays, and the
    // two huge values become 2000.
    EXPECT_EQ(receiver_.Page(0)[0].Box(), (Rect{0, 1900, 2000, 2000}));
}

TEST_F(PictureBoardTest, NewIdsAndClearingStopTheSendersAndDestroyingJoinsThem) {
    sender_.SetPartInterval(20ms);
    senderCodec_.encodedSize = 200000;  // 98 parts, about two seconds at this pace
    // The plus signs turn both lambdas into plain function pointers, so that the list has a single
    // element type. SetIds gets the ids already in use, which shows that the call itself stops the
    // senders, not a change of value.
    for (auto stop : {+[](CPaintBoard& b) { b.SetIds(9, 8); }, +[](CPaintBoard& b) { b.ClearAll(); }}) {
        ASSERT_TRUE(sender_.SendPicture(std::make_shared<StubPicture>(10, 10), Point{}, std::nullopt));
        // Long enough for a few parts at 20 ms each and far too short for all 98, so the stop
        // falls in the middle of the picture.
        std::this_thread::sleep_for(60ms);
        stop(sender_);
        ASSERT_TRUE(WaitUntil([&] { return sender_.PictureSendersRunning() == 0; }, 5s));
        const auto sent = SentRecords::Take();
        EXPECT_LT(sent.size(), 98u);
        // An end record after a stop would make receivers try to complete a picture that is
        // missing parts.
        for (const Bytes& r : sent) EXPECT_EQ(r[0], kPicturePart) << "no end record after a stop";
    }
    // Destroyed while sending: the thread is gone before the board, and sends nothing afterwards.
    {
        StubView view;
        StubCodec codec;
        codec.encodedSize = 200000;
        // Declared last in the block and so destroyed first: its sender thread is joined while the
        // view and the codec still exist.
        CPaintBoard board(view, codec);
        board.SetSendFunc(&SentRecords::Keep);
        board.SetPartInterval(5ms);
        ASSERT_TRUE(board.SendPicture(std::make_shared<StubPicture>(10, 10), Point{}, std::nullopt));
        std::this_thread::sleep_for(30ms);
    }
    const size_t after = SentRecords::Take().size();
    // Ten times the interval between parts, so a thread that outlived its board would have had
    // time to send again.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(SentRecords::Take().empty()) << after << " records were sent before the end";
}

TEST_F(PictureBoardTest, AnEncodingFailureShowsStoresAndSendsNothing) {
    senderCodec_.encodedSize = 0;
    // The failure has to be noticed before the picture is put on the page, or the maker would see
    // one that nobody else receives.
    EXPECT_FALSE(sender_.SendPicture(std::make_shared<StubPicture>(10, 10), Point{}, std::nullopt));
    EXPECT_TRUE(sender_.Page(0).empty());
    EXPECT_EQ(sender_.PictureSendersRunning(), 0u);
}

TEST(SaveNameTest, TheExtensionOfTheChosenFormatIsAlwaysAppended) {
    // The format index selects the ending: 0 bmp, 1 jpg, 2 gif and 3 png. An ending already in the
    // name is treated as part of it.
    EXPECT_EQ(SavePath("board", 3), "board.png");
    EXPECT_EQ(SavePath("board.png", 1), "board.png.jpg");
    EXPECT_EQ(SavePath("/tmp/x", 0), "/tmp/x.bmp");
    EXPECT_EQ(SavePath("x", 2), "x.gif");
    struct tm t {};
    // The fields of tm count years from 1900 and months from 0, so 126 and 11 stand for 2026 and
    // 12. Numbers are not padded, which gives 2.5.9 for the time.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_hour = 2;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(DefaultSaveName(0, &t), "Scribvel-1-2026.12.18-2.5.9");
    // The page number is shown counting from 1, so 9 becomes 10. A null time is accepted and gives
    // a fixed text in place of the date and time.
    EXPECT_EQ(DefaultSaveName(9, nullptr), "Scribvel-10-0.0.0--1.-1.-1");
}

}  // namespace
}  // namespace scribvel
