// The record player over files written by the meeting recorder: every record reaches its place in order,
// paced by the audio records; progress every 100 records; jumps by percentage land on key frames; tiny,
// cut-short and lying files end the replay with a failure and nothing handed on from past their end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "RecordNames.h"
#include "RecordPlayer.h"
#include "meeting/MeetingRecorder.h"

namespace fs = std::filesystem;

namespace {

// The recorders here take this as their clock and the hand-built records store it, so the time
// text added to messages is the same on each run.
constexpr uint32_t kNoon = 1114948800;  // 2005-05-01 12:00:00 UTC

struct Call {
    // Left non-explicit so that a braced list such as {"open", 2001} becomes a Call; omitted parts
    // compare as zero and empty.
    Call(std::string w, uint32_t n = 0, std::string d = {}) : what(std::move(w)), a(n), data(std::move(d)) {}
    std::string what;
    uint32_t a;
    std::string data;
    bool operator==(const Call&) const = default;
};

// googletest prints mismatches through this. It shows the payload's size, not its bytes, so two
// calls that differ only in content look alike in a failure message.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.what << " " << c.a << " [" << c.data.size() << "]";
}

// Logs the player's callbacks in one list, so a single comparison checks both content and order
// across different kinds of call.
class FakeHost final : public ReplayHost {
public:
    void BeginReplay() override { calls.push_back({"begin"}); }
    void EndReplay() override { calls.push_back({"end"}); }
    void NotifyRecordStopped() override { calls.push_back({"stopped"}); }
    // Type and sub-type are folded into the name and the number stays 0: type 2 with sub-type 100
    // is logged as "record2.100".
    void PlayRecord(uint32_t type, const uint8_t* d, size_t n, uint32_t sub) override {
        calls.push_back({"record" + std::to_string(type) + "." + std::to_string(sub), 0, Bytes(d, n)});
    }
    bool PlayUserVideo(uint32_t user, const uint8_t* d, size_t n) override {
        // The refusal leaves no trace in the log, which is how a test sees that a packet was
        // skipped.
        if (!hasWindow) return false;
        calls.push_back({"video", user, Bytes(d, n)});
        return true;
    }
    void CloseUserWindow(uint32_t user) override { calls.push_back({"close", user}); }
    void OpenUserWindow(uint32_t user) override { calls.push_back({"open", user}); }
    void ApplyUserEvent(uint32_t code, const uint8_t* d, size_t n) override {
        calls.push_back({"user", code, Bytes(d, n)});
    }
    // Kept apart from the calls, so that percentages do not upset the exact call lists the tests
    // compare.
    void PostProgress(int percent) override { progress.push_back(percent); }
    void ReplayFailed() override { calls.push_back({"failed"}); }

    // The length is passed on explicitly, so zero bytes inside a payload are kept and compared
    // too.
    static std::string Bytes(const uint8_t* d, size_t n) {
        return std::string(reinterpret_cast<const char*>(d), n);
    }
    // Empties the log as it hands it over, so each expectation covers just the calls made since
    // the previous Take.
    std::vector<Call> Take() { return std::exchange(calls, {}); }

    bool hasWindow = true;
    std::vector<Call> calls;
    std::vector<int> progress;
};

// A video packet: the 22-byte frame header (key flag at byte 20) and coded bytes carrying a mark.
std::string VideoPacket(bool key, uint32_t mark, size_t coded = 40) {
    // The mark fills bytes 22 to 25, so coded must be at least 4. The default of 40 gives a packet
    // of 62 bytes.
    std::string p(22 + coded, '\0');
    // Only the low byte of the length is written, so it is right for sizes up to 255.
    p[8] = static_cast<char>(coded);
    p[20] = key ? 1 : 0;
    // Lowest byte first, as ReadLe32 reads it back: 450 is stored as C2 01 00 00.
    for (int i = 0; i < 4; ++i) p[22 + i] = static_cast<char>(mark >> (8 * i));
    return p;
}

// One block of 320 equal bytes, so looking at the first byte is enough to tell which block was
// read.
std::string Audio(uint8_t fill) {
    return std::string(320, static_cast<char>(fill));
}

class RecordPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message times are expected in UTC. The zone is process-wide, and tzset makes the C
        // library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        folder_ = fs::temp_directory_path() / ("replay-test-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    std::string WriteBytes(const std::string& name, const std::string& bytes) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a player opens it. An existing file of that name is replaced.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string ReadBytes(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
    FakeHost host_;
};

TEST_F(RecordPlayerTest, EveryRecordReachesItsPlaceInOrderPacedByTheSound) {
    const std::string path = Path("all.rec");
    MeetingRecorder recorder([] { return kNoon; });
    ASSERT_EQ(recorder.Open(path.c_str()), 0);
    // A uniform fill makes any byte that the recorder changes stand out in the comparison below.
    const std::string userRecord(940, 'u');
    recorder.WriteEvent(kEventWindowOpened, 2001);
    recorder.WriteEventData(kEventUserEntered, 2001, userRecord.data(), userRecord.size());
    recorder.WriteText("hello");
    // Each VideoPacket call builds its own temporary; both live until the statement ends, so the
    // pointer stays valid during the write.
    recorder.WriteVideo(2001, VideoPacket(true, 1).data(), VideoPacket(true, 1).size());
    recorder.WriteMainVideo(2002, VideoPacket(false, 2).data(), VideoPacket(false, 2).size());
    recorder.WriteAudio(2003, Audio(7).data(), 320);
    // The writing order fixes the order expected after the second read: types 5, 6, 7 and 19.
    for (uint32_t type : {kRecordWhiteboard, kRecordScreen, kRecordCobrowse, kRecordLecture})
        recorder.WriteToolData(type, "tool", 4);
    recorder.WriteTextW(L"wide");
    recorder.WriteAudio(2003, Audio(9).data(), 320);
    recorder.WriteEvent(kEventWindowClosed, 2001);
    recorder.WriteEventData(kEventUserLeft, 2001, userRecord.data(), userRecord.size());
    ASSERT_EQ(recorder.Close(), 0);

    RecordPlayer player(host_);
    ASSERT_EQ(player.Open(path), 0);
    // Opening announces the replay but hands on no record; records move only when audio is asked
    // for.
    EXPECT_EQ(host_.Take(), std::vector<Call>{{"begin"}});
    uint8_t block[320] = {};
    // One read works through the records up to and including the next audio record, so the five
    // records written before the first sound are delivered by this call.
    ASSERT_TRUE(player.ReadAudioBlock(block));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 320), Audio(7));
    // The length stays 940; bytes 35 to 50, sixteen in all, are the ones that differ from what was
    // written.
    std::string user(userRecord);
    // The recorder keeps no password: the record comes back with that field zeroed.
    std::fill(user.begin() + 35, user.begin() + 51, '\0');
    // A user's video arrives with its user number through PlayUserVideo, while the main video goes
    // through PlayRecord as type 2, sub-type 100, without its 2002. The text comes back with the
    // record's time added and no terminator.
    EXPECT_EQ(host_.Take(), (std::vector<Call>{{"open", 2001},
                                               {"user", kEventUserEntered, user},
                                               {"record1.0", 0, "hello ( 2005-05-01 12:00:00 ) "},
                                               {"video", 2001, VideoPacket(true, 1)},
                                               {"record2.100", 0, VideoPacket(false, 2)}}));
    ASSERT_TRUE(player.ReadAudioBlock(block));
    EXPECT_EQ(block[0], 9);
    std::string wide;
    // Wide text is stored as two-byte units, low byte first, so each of these ASCII characters is
    // followed by a zero byte.
    for (char c : std::string("wide ( 2005-05-01 12:00:00 ) ")) wide += std::string{c, '\0'};
    EXPECT_EQ(host_.Take(), (std::vector<Call>{{"record5.0", 0, "tool"},
                                               {"record6.0", 0, "tool"},
                                               {"record7.0", 0, "tool"},
                                               {"record19.0", 0, "tool"},
                                               {"record1.1", 0, wide}}));
    // The end of the file ends the replay once; the block keeps what it held.
    EXPECT_FALSE(player.ReadAudioBlock(block));
    EXPECT_EQ(block[0], 9);
    // Records after the last sound are still delivered before the replay is closed. A normal end
    // reports "end" and then "stopped", with no "failed".
    EXPECT_EQ(host_.Take(),
              (std::vector<Call>{{"close", 2001}, {"user", kEventUserLeft, user}, {"end"}, {"stopped"}}));
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.ReadAudioBlock(block));
    // The end of the file has already closed the replay, so a further Close is refused and the
    // host hears nothing more.
    EXPECT_EQ(player.Close(), -1);
    EXPECT_TRUE(host_.Take().empty());
}

TEST_F(RecordPlayerTest, VideoOfAUserWithoutAWindowIsSkippedAndCloseWithoutAFileChangesNothing) {
    RecordPlayer player(host_);
    EXPECT_EQ(player.Close(), -1);
    EXPECT_TRUE(host_.Take().empty());
    const std::string path = Path("nowin.rec");
    MeetingRecorder recorder([] { return kNoon; });
    ASSERT_EQ(recorder.Open(path.c_str()), 0);
    recorder.WriteVideo(2001, VideoPacket(true, 1).data(), VideoPacket(true, 1).size());
    recorder.WriteAudio(2001, Audio(1).data(), 320);
    recorder.WriteAudio(2001, Audio(2).data(), 320);
    ASSERT_EQ(recorder.Close(), 0);
    // From here the host answers false to user video, although the file holds a valid key frame.
    host_.hasWindow = false;
    ASSERT_EQ(player.Open(path), 0);
    // The refused second Open must leave the running replay alone: the read below still succeeds
    // and the log shows a single "begin".
    EXPECT_EQ(player.Open(path), -1);
    EXPECT_EQ(player.LastOpenError(), RecordPlayer::OpenError::kBusy);
    uint8_t block[320];
    ASSERT_TRUE(player.ReadAudioBlock(block));
    EXPECT_EQ(host_.Take(), std::vector<Call>{{"begin"}});
    // Closed with the second block still unread: the host gets the same closing pair as at a
    // natural end.
    EXPECT_EQ(player.Close(), 0);
    EXPECT_EQ(host_.Take(), (std::vector<Call>{{"end"}, {"stopped"}}));
}

// A file of 1,000 audio blocks with a key frame before every 50th: records 100, 200, ... post the
// position; the index fills as the file is read; jumps land on key-frame records.
class SeekTest : public RecordPlayerTest {
protected:
    void SetUp() override {
        // This override replaces the base version, so it must be called first: it sets the zone
        // and creates the folder that Path relies on.
        RecordPlayerTest::SetUp();
        path_ = Path("long.rec");
        MeetingRecorder recorder([] { return kNoon; });
        ASSERT_EQ(recorder.Open(path_.c_str()), 0);
        for (uint32_t i = 0; i < 1000; ++i) {
            // Of 1,000 blocks, 20 get a key frame and 80 more a delta frame, which makes 100 video
            // records. The mark is the index of the block that follows, so a mark tells where in
            // the file a jump landed.
            if (i % 50 == 0) {
                const std::string key = VideoPacket(true, i);
                recorder.WriteVideo(2001, key.data(), key.size());
            } else if (i % 10 == 0) {
                const std::string delta = VideoPacket(false, i);
                recorder.WriteVideo(2001, delta.data(), delta.size());
            }
            // The fill wraps at 256, so audio bytes repeat along the file; positions are judged by
            // the video marks instead.
            recorder.WriteAudio(2001, Audio(static_cast<uint8_t>(i)).data(), 320);
        }
        ASSERT_EQ(recorder.Close(), 0);
        // A copy of the raw file lets the tests check an offset from the index without relying on
        // the player's own reading.
        bytes_ = ReadBytes(path_);
    }
    // The first video record handed on after a jump: its mark.
    uint32_t NextVideoMark(RecordPlayer& player) {
        uint8_t block[320];
        // Video records are ten blocks apart, so twenty reads are enough to meet one unless the
        // file ends first.
        for (int i = 0; i < 20; ++i) {
            // Drops calls from earlier reads, so a video found below belongs to this read.
            host_.Take();
            // UINT32_MAX means no video was found; real marks in these files stay below 1,000.
            if (!player.ReadAudioBlock(block)) return UINT32_MAX;
            for (const Call& c : host_.calls)
                if (c.what == "video") return ReadLe32(c.data, 22);
        }
        return UINT32_MAX;
    }
    // Needs four bytes from the given offset. The cast to unsigned char matters: where char is
    // signed, a byte such as C2 would otherwise be widened with ones and spoil the higher bytes.
    static uint32_t ReadLe32(const std::string& s, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
        return v;
    }
    bool IsKeyRecordAt(int64_t offset) const {
        // Records start after the 16-byte file head, and testing that first keeps a negative
        // offset from being used as an index. The record's type is its first word; the key flag is
        // byte 20 of the packet behind the record header.
        return offset >= 16 && ReadLe32(bytes_, offset) == kRecordVideo &&
               bytes_[offset + kRecordHeaderSize + 20] == 1;
    }
    std::string path_;
    std::string bytes_;
};

TEST_F(SeekTest, ProgressEveryHundredRecordsAndAnIndexOfKeyFrames) {
    RecordPlayer player(host_);
    ASSERT_EQ(player.Open(path_), 0);
    uint8_t block[320];
    int blocks = 0;
    while (player.ReadAudioBlock(block)) ++blocks;
    EXPECT_EQ(blocks, 1000);
    // 1,000 audio and 100 video records: a position after every 100th record, rising to the end.
    ASSERT_EQ(host_.progress.size(), 11u);
    EXPECT_TRUE(std::is_sorted(host_.progress.begin(), host_.progress.end()));
    // Record 1,100 is both the last record and a multiple of 100, so the eleventh position is
    // taken at the very end.
    EXPECT_GE(host_.progress.back(), 99);
    // Read after the replay has ended: the count survives the closing of the file.
    EXPECT_EQ(player.RecordCount(), 1100u);
}

TEST_F(SeekTest, JumpsToZeroFiftyAndHundredPercentLandOnKeyFrames) {
    RecordPlayer player(host_);
    ASSERT_EQ(player.Open(path_), 0);
    host_.Take();
    // Ahead to a part never reached: read forward without showing, then resume at a key frame's record.
    player.SeekToPercent(50);
    // The jump passes over hundreds of records, and none of them may reach the host.
    EXPECT_TRUE(host_.Take().empty());
    const int64_t at50 = player.SeekIndexAt(50);
    EXPECT_TRUE(IsKeyRecordAt(at50)) << at50;
    // The chosen key frame lies at or before the requested point, not after it.
    EXPECT_LE(static_cast<uint64_t>(at50), bytes_.size() / 2);
    const uint32_t mark = NextVideoMark(player);
    // Each group of 50 blocks takes the same number of bytes, so half the file falls near block
    // 500. The key frame there is 450, or 500 at the boundary.
    EXPECT_GE(mark, 450u);
    EXPECT_LE(mark, 500u);
    // Back to the start: the first record again.
    player.SeekToPercent(0);
    // Offset 16 is the first byte after the file head, where the first record begins.
    EXPECT_EQ(player.SeekIndexAt(0), 16);
    EXPECT_EQ(NextVideoMark(player), 0u);
    // Back to a part already passed resumes at its key frame: the same place as before.
    player.SeekToPercent(50);
    // Going back and jumping again must not move the index entry found on the first pass.
    EXPECT_EQ(player.SeekIndexAt(50), at50);
    EXPECT_EQ(NextVideoMark(player), mark);
    // The end: the last key frame, then the file ends.
    player.SeekToPercent(100);
    EXPECT_TRUE(IsKeyRecordAt(player.SeekIndexAt(100)));
    // The last multiple of 50 below 1,000 is 950; the frames from 960 to 990 are deltas and cannot
    // be landed on.
    EXPECT_EQ(NextVideoMark(player), 950u);
    uint8_t block[320];
    while (player.ReadAudioBlock(block)) {
    }
    EXPECT_FALSE(player.IsOpen());
    // Out-of-range slots are clamped, and a jump with no file open does nothing.
    player.SeekToPercent(1000);
    player.SeekToPercent(-5);
}

TEST_F(SeekTest, AFileWithoutKeyFramesIsReadFromTheStartToTheJump) {
    // Only delta frames: a jump to 30 % resumes exactly where the reading stopped, showing nothing.
    const std::string path = Path("nokeys.rec");
    MeetingRecorder recorder([] { return kNoon; });
    ASSERT_EQ(recorder.Open(path.c_str()), 0);
    for (uint32_t i = 0; i < 100; ++i) {
        recorder.WriteVideo(2001, VideoPacket(false, i).data(), VideoPacket(false, i).size());
        recorder.WriteAudio(2001, Audio(1).data(), 320);
    }
    ASSERT_EQ(recorder.Close(), 0);
    RecordPlayer player(host_);
    ASSERT_EQ(player.Open(path), 0);
    host_.Take();
    player.SeekToPercent(30);
    EXPECT_TRUE(host_.Take().empty());
    // Reading moves by whole records, so it stops at or a little past the 30 % point.
    EXPECT_GE(player.Position(), ReadBytes(path).size() * 30 / 100);
    const uint32_t mark = NextVideoMark(player);
    // The 100 pairs of video and audio are equally long, so frame i begins about i percent into
    // the file. One frame either side of 30 is allowed for the file head and rounding.
    EXPECT_GE(mark, 29u);
    EXPECT_LE(mark, 31u);
}

TEST(RecordPlayerSlots, SlotsOfTinyAndHugeFilesStayInTheIndex) {
    // A position equal to the size gives slot 100, so the index runs from 0 to 100 and needs 101
    // places.
    EXPECT_EQ(RecordPlayer::SlotOf(40, 40), 100);
    // 16 * 100 / 40 is 40.
    EXPECT_EQ(RecordPlayer::SlotOf(16, 40), 40);
    // An empty file must give slot 0 rather than a division by zero.
    EXPECT_EQ(RecordPlayer::SlotOf(0, 0), 0);
    // Neither these values nor their product with 100 fit in 32 bits, so the calculation has to be
    // done in 64.
    EXPECT_EQ(RecordPlayer::SlotOf(5'000'000'000ULL, 5'000'000'000ULL), 100);
    EXPECT_EQ(RecordPlayer::SlotOf(2'500'000'000ULL, 5'000'000'000ULL), 50);
}

// Damaged files: each opens or not as its length allows, and none hands on anything from past its end.
TEST_F(RecordPlayerTest, TinyCutShortAndLyingFilesEndTheReplayWithAFailure) {
    const std::string head(16, '\0');
    // Builds the six little-endian words of a record header, 24 bytes, with a length that need not
    // match what follows.
    auto header = [](uint32_t type, uint32_t sub, uint32_t length) {
        std::string h;
        for (uint32_t w : {type, sub, 0u, length, 2001u, kNoon})
            for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(w >> (8 * i)));
        return h;
    };
    // With the head of 16 and a record header of 24, the 28-byte file is refused while the one of
    // 43 bytes opens and fails on reading. The 81,921-byte payload is all there, so its size alone
    // must stop it. A length of 0xFFFFFFF0 added to offset 40 in 32 bits would wrap to 24 and seem
    // to fit.
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"empty", "", false},
        {"ten bytes", std::string(10, 'x'), false},
        {"header only", head, false},
        {"half a record header", head + std::string(12, '\0'), false},
        {"payload cut short", head + header(kRecordText, 0, 100) + "abc", true},
        {"payload past the buffer", head + header(kRecordVideo, 100, 81921) + std::string(81921, 'v'), true},
        {"length past the end of the file", head + header(kRecordWhiteboard, 0, 0xFFFFFFF0u) + "w", true},
        {"audio longer than a block", head + header(kRecordAudio, 0, 400) + std::string(400, 'a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and player for each case, so that no log or error carries over from the case
        // before.
        FakeHost host;
        RecordPlayer player(host);
        const std::string path = WriteBytes("bad.rec", c.bytes);
        if (!c.opens) {
            EXPECT_EQ(player.Open(path), -1);
            EXPECT_NE(player.LastOpenError(), RecordPlayer::OpenError::kNone);
            // A refused Open is not announced, so the host has no replay to end.
            EXPECT_TRUE(host.calls.empty());
            continue;
        }
        ASSERT_EQ(player.Open(path), 0);
        uint8_t block[320] = {};
        EXPECT_FALSE(player.ReadAudioBlock(block));
        // The failure is reported last, after the replay has been closed, and no record call
        // appears between "begin" and "end".
        EXPECT_EQ(host.Take(), (std::vector<Call>{{"begin"}, {"end"}, {"stopped"}, {"failed"}}));
        EXPECT_FALSE(player.IsOpen());
    }
    FakeHost host;
    RecordPlayer player(host);
    // The same player is used for both attempts: a failed Open does not leave it busy, and each
    // cause has its own error.
    EXPECT_EQ(player.Open(""), -1);
    EXPECT_EQ(player.LastOpenError(), RecordPlayer::OpenError::kEmptyPath);
    EXPECT_EQ(player.Open(Path("missing.rec")), -1);
    EXPECT_EQ(player.LastOpenError(), RecordPlayer::OpenError::kCannotOpen);
}

// A text is shown up to its terminator; one whose record holds no terminator is not shown, and the replay
// goes on past it.
TEST_F(RecordPlayerTest, TextsWithoutATerminatorWithinTheirRecordAreRefused) {
    // Here the length matches the payload, so a refusal can only come from the text itself.
    auto record = [](uint32_t type, uint32_t sub, const std::string& payload) {
        std::string r;
        for (uint32_t w : {type, sub, 0u, static_cast<uint32_t>(payload.size()), 0u, kNoon})
            for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(w >> (8 * i)));
        return r + payload;
    };
    const std::string time = " ( 2005-05-01 12:00:00 ) ";
    std::string wideTime;
    for (char c : time) wideTime += std::string{c, '\0'};
    // Lengths are given explicitly because the payloads hold zeros: std::string("abc", 4) includes
    // the terminator. A wide text ends only at a whole two-byte unit of zero. In "\0a\0\0" the
    // first zero is half of a character, and in the five-byte case the last zero is half a unit,
    // so it ends nothing.
    struct Case {
        const char* name;
        uint32_t sub;
        std::string payload;
        // Without a value, no call for the text is expected at all.
        std::optional<std::string> shown;
    } cases[] = {
        {"narrow, terminated", 0, std::string("abc", 4), "abc" + time},
        {"narrow, no terminator", 0, "abc", std::nullopt},
        {"narrow, empty record", 0, "", std::nullopt},
        {"narrow, ends at the first zero", 0, std::string("ab\0cd", 5), "ab" + time},
        {"wide, terminated", 1, std::string("a\0b\0\0\0", 6), std::string("a\0b\0", 4) + wideTime},
        {"wide, no zero unit", 1, std::string("a\0b\0", 4), std::nullopt},
        {"wide, a lone zero byte after the last unit", 1, std::string("a\0b\0\0", 5), std::nullopt},
        {"wide, a zero byte inside a unit", 1, std::string("\0a\0\0", 4), std::string("\0a", 2) + wideTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        RecordPlayer player(host);
        // The sound after the text shows that a refused text does not stop the reading, and the
        // whiteboard record shows that later records still arrive in place.
        const std::string path = WriteBytes(
            "texts.rec", std::string(16, '\0') + record(kRecordText, c.sub, c.payload) +
                             record(kRecordAudio, 0, Audio(3)) + record(kRecordWhiteboard, 0, "after"));
        ASSERT_EQ(player.Open(path), 0);
        uint8_t block[320] = {};
        ASSERT_TRUE(player.ReadAudioBlock(block));
        EXPECT_EQ(block[0], 3);
        std::vector<Call> want{{"begin"}};
        if (c.shown) want.push_back({"record1." + std::to_string(c.sub), 0, *c.shown});
        EXPECT_EQ(host.Take(), want);
        EXPECT_FALSE(player.ReadAudioBlock(block));
        // A refused text does not count as a failed replay: the end comes without "failed".
        EXPECT_EQ(host.Take(), (std::vector<Call>{{"record5.0", 0, "after"}, {"end"}, {"stopped"}}));
    }
}

TEST(RecordNames, ProposedNameAndSplitFilesInAFixedTimeZone) {
    // The local time of the zone names the file; the files of a split recording add 1, 2, 3 ... to it.
    struct Case {
        const char* zone;
        uint32_t when;
        const char* name;
    } cases[] = {
        {"UTC0", kNoon, "Parlevo(2005-05-01 12.00.00).rec"},
        {"JST-9", kNoon, "Parlevo(2005-05-01 21.00.00).rec"},             // 12:00 UTC is 21:00 in Tokyo
        {"EST5", kNoon - 10 * 3600, "Parlevo(2005-04-30 21.00.00).rec"},  // five hours behind: the day before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        // The zone changes between cases in one process, so the C library has to be told each
        // time.
        tzset();
        EXPECT_EQ(ProposedRecordName("Parlevo", c.when), c.name);
    }
    // The counter follows the whole name, after its extension.
    EXPECT_EQ(SplitRecordPath("/r/Parlevo(2005-04-30 21.00.00).rec", 1),
              "/r/Parlevo(2005-04-30 21.00.00).rec1");
    // The counter is not padded: 12 follows the extension as it is.
    EXPECT_EQ(SplitRecordPath("/r/Parlevo(2005-04-30 21.00.00).rec", 12),
              "/r/Parlevo(2005-04-30 21.00.00).rec12");
    setenv("TZ", "JST-9", 1);
    tzset();
    // A meeting title cannot lead the file elsewhere.
    EXPECT_EQ(ProposedRecordName("../a/b\\c\n", kNoon), ".._a_b_c_(2005-05-01 21.00.00).rec");
    // The variable outlives this test, so it is put back to UTC for whatever runs next in the
    // process.
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace
