// Screen broadcast chunks: how a coded picture is cut, how the receiver puts it back together when
// chunks are lost, reordered, oversized or lie about where they belong, and the saved picture file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "RemoteScreenView.h"
#include "ScreenBitmapFile.h"
#include "ScreenChunks.h"

namespace {

using broadcast::ChunkSpan;
using broadcast::ScreenReassembler;
using Outcome = ScreenReassembler::Outcome;

// A repeatable pattern. i * 7 alone repeats every 256 bytes, and 10240 is a multiple of 256, so
// all full chunks would look alike. The i / 251 term separates them: byte 0 is 0 and byte 10240 is
// 40, so a chunk put in the wrong place is noticed.
std::vector<uint8_t> Coded(uint32_t total) {
    std::vector<uint8_t> coded(total);
    for (uint32_t i = 0; i < total; ++i) coded[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return coded;
}

// Cuts a picture as the sender does: one packet per planned span, each announcing the size of the
// whole picture, not just its own part.
std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& coded, uint32_t w, uint32_t h,
                                         bool key) {
    std::vector<std::vector<uint8_t>> out;
    for (const ChunkSpan& span : broadcast::PlanChunks(static_cast<uint32_t>(coded.size()))) {
        out.emplace_back();
        broadcast::BuildChunk(w, h, static_cast<uint32_t>(coded.size()), key, span, coded.data(), out.back());
    }
    return out;
}

// Builds a packet whose header may lie: carried sets how many payload bytes really follow,
// independently of the announced length.
std::vector<uint8_t> Header(uint32_t w, uint32_t h, uint32_t length, uint32_t total, uint32_t offset,
                            bool key, bool last, size_t carried) {
    video::VideoFrameHeader header{w, h, length, total, offset, uint8_t(key), uint8_t(last)};
    std::vector<uint8_t> packet(video::VideoFrameHeader::kSize + carried, 0x5A);
    header.Write(packet.data());
    return packet;
}

TEST(ScreenChunks, PlansFullChunksThenTheRest) {
    struct Case {
        uint32_t total;
        std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset, length; the last one has last = 1
    };
    // A chunk shorter than 10240 bytes ends the picture: 25000 is two full chunks and 4520 more.
    // An exact multiple has no short rest and needs an empty closing chunk, and a picture of 0
    // bytes is that closing chunk alone.
    const Case cases[] = {
        {25000, {{0, 10240}, {10240, 10240}, {20480, 4520}}},
        {20480, {{0, 10240}, {10240, 10240}, {20480, 0}}},  // an empty last chunk closes the picture
        {10239, {{0, 10239}}},
        {10240, {{0, 10240}, {10240, 0}}},
        {0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        const auto spans = broadcast::PlanChunks(c.total);
        ASSERT_EQ(spans.size(), c.spans.size()) << c.total;
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].offset, c.spans[i].first) << c.total << " #" << i;
            EXPECT_EQ(spans[i].length, c.spans[i].second) << c.total << " #" << i;
            EXPECT_EQ(spans[i].last, i + 1 == spans.size()) << c.total << " #" << i;
        }
    }
}

TEST(ScreenChunks, ReassemblesInAnyOrderAfterTheFirstKeyFrame) {
    const auto coded = Coded(25000);
    ScreenReassembler r;
    // Chunks before any key frame are dropped.
    for (const auto& chunk : Chunks(Coded(300), 64, 48, false))
        EXPECT_EQ(r.Accept(chunk.data(), chunk.size()).outcome, Outcome::kDropped);
    auto chunks = Chunks(coded, 1366, 768, true);
    ASSERT_EQ(chunks.size(), 3u);
    // The middle chunk first, then the first: both are parts; the last completes the picture.
    auto first = r.Accept(chunks[1].data(), chunks[1].size());
    EXPECT_EQ(first.outcome, Outcome::kPart);
    // The dropped chunks before had another size, but the first accepted one still reports a
    // change.
    EXPECT_TRUE(first.sizeChanged);
    EXPECT_EQ(first.chunkLength, 10240u);
    EXPECT_EQ(r.Accept(chunks[0].data(), chunks[0].size()).outcome, Outcome::kPart);
    EXPECT_EQ(r.Chunks(), 2u);
    const auto done = r.Accept(chunks[2].data(), chunks[2].size());
    EXPECT_EQ(done.outcome, Outcome::kComplete);
    EXPECT_EQ(done.chunkLength, 4520u);
    // Holds only if each chunk is written at its own offset; appending in order of arrival would
    // put the middle chunk first.
    EXPECT_EQ(r.Frame(), coded);
    EXPECT_EQ(r.Chunks(), 0u);
    // Once a key frame came, inter frames are taken.
    const auto next = Coded(700);
    // 700 bytes fit in one chunk, which is both the first and the last, so a single Accept
    // completes the picture.
    const auto inter = Chunks(next, 1366, 768, false);
    EXPECT_EQ(r.Accept(inter[0].data(), inter[0].size()).outcome, Outcome::kComplete);
    // The frame must also shrink from 25000 to 700 bytes, with no tail left from the picture
    // before.
    EXPECT_EQ(r.Frame(), next);
}

TEST(ScreenChunks, AResetViewWaitsForTheNextKeyFrameAgain) {
    // Parts of pictures only, so that nothing reaches the decoder.
    const auto key = Chunks(Coded(25000), 320, 240, true);
    const auto inter = Chunks(Coded(25000), 320, 240, false);
    // Two views get the same first chunk, and only one is reset. The other is the control: it
    // shows that the inter chunk itself is acceptable. Accept gives the chunk's length, or 0 when
    // it is dropped.
    broadcast::RemoteScreenView kept(nullptr), reset(nullptr);
    for (broadcast::RemoteScreenView* view : {&kept, &reset})
        ASSERT_EQ(view->Accept(key[0].data(), static_cast<uint32_t>(key[0].size())), 10240u);
    reset.Reset();
    EXPECT_EQ(kept.Accept(inter[0].data(), static_cast<uint32_t>(inter[0].size())), 10240u);
    EXPECT_EQ(reset.Accept(inter[0].data(), static_cast<uint32_t>(inter[0].size())), 0u)
        << "after a reset, inter frames wait for a key frame";
    // The key chunk that ends the wait need not be the first of its picture: this one starts at
    // offset 10240.
    EXPECT_EQ(reset.Accept(key[1].data(), static_cast<uint32_t>(key[1].size())), 10240u);
}

TEST(ScreenChunks, ALostChunkLeavesAHoleAndTheNextPictureStillCompletes) {
    ScreenReassembler r;
    const auto a = Coded(25000);
    auto chunks = Chunks(a, 320, 240, true);
    r.Accept(chunks[0].data(), chunks[0].size());
    // The chunk marked last completes the picture even though bytes 10240 to 20479 never came. The
    // size follows the announced total, and only the part before the hole is compared.
    EXPECT_EQ(r.Accept(chunks[2].data(), chunks[2].size()).outcome, Outcome::kComplete);
    EXPECT_EQ(r.Frame().size(), a.size());
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 10240, r.Frame().begin()));
    const auto b = Coded(5000);
    const auto again = Chunks(b, 320, 240, true);
    // The count and the hole of the damaged picture must not carry over into this one.
    EXPECT_EQ(r.Accept(again[0].data(), again[0].size()).outcome, Outcome::kComplete);
    EXPECT_EQ(r.Frame(), b);
}

TEST(ScreenChunks, DropsChunksThatDoNotFitTheAnnouncedPicture) {
    const uint32_t w = 64, h = 48;  // a 9,216-byte buffer
    const uint32_t cap = w * h * 3;
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
    };
    // The cases set the key and last flags where there is a header, so a drop comes from the bad
    // size or position and not from waiting for a key frame. In the wrapping case 0xFFFFFFF0 + 100
    // is 84 in 32 bits, which would pass a plain check against the total of 1000.
    const Case cases[] = {
        {"total larger than the buffer", Header(w, h, 10, cap + 1, 0, true, true, 10)},
        {"offset + length past the total", Header(w, h, 100, 1000, 950, true, true, 100)},
        {"offset + length wrapping 32 bits", Header(w, h, 100, 1000, 0xFFFFFFF0u, true, true, 100)},
        {"length longer than the packet", Header(w, h, 200, 1000, 0, true, true, 100)},
        {"width over the side limit", Header(4097, 16, 10, 10, 0, true, true, 10)},
        {"too many pixels", Header(4096, 4096, 10, 10, 0, true, true, 10)},
        {"no width", Header(0, 48, 10, 10, 0, true, true, 10)},
        {"shorter than a header", std::vector<uint8_t>(21, 0)},
    };
    for (const Case& c : cases) {
        // A fresh reassembler for each case, so that no size or key frame is left over from the
        // one before.
        ScreenReassembler r;
        const auto result = r.Accept(c.packet.data(), c.packet.size());
        EXPECT_EQ(result.outcome, Outcome::kDropped) << c.what;
        EXPECT_EQ(result.chunkLength, 0u) << c.what;
    }
    // The largest desktop the view admits is sized, and a chunk at its very end fits.
    ScreenReassembler big;
    const uint32_t bigCap = 3840u * 2160u * 3u;
    // Offset plus length equals the total exactly, the highest position still allowed. The chunk
    // is marked last, so 16 bytes are enough to complete a frame of 24,883,200 bytes.
    auto last = Header(3840, 2160, 16, bigCap, bigCap - 16, true, true, 16);
    EXPECT_EQ(big.Accept(last.data(), last.size()).outcome, Outcome::kComplete);
    EXPECT_EQ(big.Frame().size(), bigCap);
}

TEST(ScreenChunks, ASizeChangeStartsOverForTheNewSize) {
    ScreenReassembler r;
    const auto a = Chunks(Coded(25000), 640, 480, true);
    // Leaves a 640x480 picture unfinished, so the size change below has a pending part to discard.
    r.Accept(a[0].data(), a[0].size());
    const auto b = Chunks(Coded(900), 800, 600, true);
    const auto result = r.Accept(b[0].data(), b[0].size());
    EXPECT_TRUE(result.sizeChanged);
    EXPECT_EQ(result.outcome, Outcome::kComplete);
    EXPECT_EQ(r.Width(), 800u);
    EXPECT_EQ(r.Height(), 600u);
    EXPECT_EQ(r.Frame().size(), 900u);
}

// Reads a BMP back through ImageMagick: "width height" and the colour of one pixel.
std::string Magick(const std::string& args) {
    std::string out;
    // Error output is joined to the normal output, so a failing or absent convert shows up as the
    // wrong text in the comparison.
    FILE* pipe = ::popen(("convert " + args + " 2>&1").c_str(), "r");
    // An empty result matches none of the expected texts, so a pipe that cannot be opened fails
    // the test too.
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

TEST(ScreenBitmapFile, PadsRowsSoThatOtherReadersSeeThePicture) {
    broadcast::ScreenPicture picture;
    picture.width = 1366;  // 4,098 bytes a row: two bytes of padding
    picture.height = 5;
    picture.pixels.assign(size_t(1366) * 5 * 3, 0);
    // Pixels are stored as blue, green, red, with row 0 at the top and no padding between rows;
    // the padding belongs to the file only.
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = picture.pixels.data() + (size_t(y) * 1366 + size_t(x)) * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    };
    // Marks in three corners and one inside show a flipped picture, swapped colours or slanted
    // rows. Without padding each row would slip by two bytes, eight by row 4.
    put(0, 0, 255, 0, 0);
    put(1365, 0, 0, 255, 0);
    put(1365, 4, 0, 0, 255);
    put(700, 2, 10, 20, 30);
    // The process id keeps test runs at the same time from writing to the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("screen-" + std::to_string(::getpid()) + ".bmp");
    ASSERT_TRUE(broadcast::WriteScreenBitmap(path, picture));
    // 54 bytes of BMP headers, then five rows of 4,098 bytes padded to 4,100: 20,554 in all.
    EXPECT_EQ(std::filesystem::file_size(path), 54u + 4100u * 5u);
    const std::string p = path.string();
    EXPECT_EQ(Magick(p + " -format '%w %h' info:"), "1366 5");
    struct Probe {
        int x, y;
        const char* colour;
    };
    // The last probe is a pixel that was never set, so colour spilling into the wrong place would
    // show there.
    for (const Probe& probe :
         {Probe{0, 0, "srgb(255,0,0)"}, Probe{1365, 0, "srgb(0,255,0)"}, Probe{1365, 4, "srgb(0,0,255)"},
          Probe{700, 2, "srgb(10,20,30)"}, Probe{1, 1, "srgb(0,0,0)"}})
        EXPECT_EQ(Magick(p + " -format '%[pixel:p{" + std::to_string(probe.x) + "," +
                         std::to_string(probe.y) + "}]' info:"),
                  probe.colour)
            << probe.x << "," << probe.y;
    std::filesystem::remove(path);
    // A picture without pixels is not written.
    EXPECT_FALSE(broadcast::WriteScreenBitmap(path, broadcast::ScreenPicture{}));
}

}  // namespace
