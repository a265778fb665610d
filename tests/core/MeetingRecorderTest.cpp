/*
 * Drives the recorder through its writers, then reads the finished file back and compares it with
 * bytes built independently by the Expected helpers or split up by ParseRecordFile. Files live in
 * the data folder, where a relative name given to Open also ends up, so InData finds the same file
 * again. A test closes the recorder before it reads, because the 16-byte header with the audio and
 * video counts is checked together with the records. The main-place flag of a record comes from
 * the process-wide MainUserId, so a test that sets it must put it back.
 */
#include "meeting/MeetingRecorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "RecordTestSupport.h"
#include "meeting/MeetingGlobals.h"
#include "meeting/MeetingState.h"
#include "sys/Paths.h"

namespace {

namespace fs = std::filesystem;

fs::path InData(const char* name) {
    return plat::DataFolder() / name;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type. If stat fails,
// the zeroed struct gives 0, so a comparison with 0600 fails as well.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// The stream is a temporary that is destroyed at the end of its statement, so the bytes are
// flushed and the file closed before the mode is set. Setting the mode afterwards makes it
// independent of the process's umask.
void WriteFile(const fs::path& p, const std::string& bytes, fs::perms perms) {
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, perms);
}

TEST(MeetingRecorder, FileClosedRightAfterOpeningIs16ZeroBytesAndPrivate) {
    // An existing, world-readable file with old contents is emptied and made private.
    const fs::path path = InData("empty.rec");
    WriteFile(path, std::string(1000, 'x'), fs::perms(0644));
    MeetingRecorder recorder;
    ASSERT_EQ(recorder.Open(path.c_str()), 0);
    EXPECT_FALSE(recorder.IsStopped());
    EXPECT_EQ(recorder.Close(), 0);
    EXPECT_TRUE(recorder.IsStopped());
    // The 1000 old bytes are gone and only the header is left: two reserved words and two counts,
    // all zero because nothing was written.
    EXPECT_EQ(ReadWholeFile(path), std::string(16, '\0'));
    EXPECT_EQ(Mode(path), 0600u);
}

TEST(MeetingRecorder, RefusedOpensAndClosedRecorderWriteNothing) {
    MeetingRecorder recorder;
    EXPECT_EQ(recorder.Close(), -1);  // nothing open: nothing changes
    // The cast is needed for the list to have one element type: a bare nullptr is not a const
    // char*, and the loop would not compile.
    for (const char* bad : {static_cast<const char*>(nullptr), "", "no-such-folder/x.rec"})
        EXPECT_EQ(recorder.Open(bad), -1) << (bad ? bad : "(null)");
    EXPECT_TRUE(recorder.IsStopped());
    const char payload[4] = {1, 2, 3, 4};
    EXPECT_EQ(recorder.WriteEvent(16, 1), -1);
    EXPECT_EQ(recorder.WriteEventData(11014, 1, payload, 4), -1);
    EXPECT_EQ(recorder.WriteToolData(5, payload, 4), -1);
    EXPECT_EQ(recorder.WriteVideo(1, payload, 4), -1);
    EXPECT_EQ(recorder.WriteMainVideo(1, payload, 4), -1);
    EXPECT_EQ(recorder.WriteAudio(1, payload, 4), -1);
    EXPECT_EQ(recorder.WriteText("hi"), -1);
    EXPECT_EQ(recorder.WriteTextW(L"hi"), -1);
    EXPECT_EQ(recorder.AudioCount() + recorder.VideoCount(), 0u);

    // A link or a FIFO under a record's name is refused, the FIFO without blocking.
    std::ofstream(InData("target.rec")) << "not ours";
    // A link left by an earlier run would make create_symlink throw, so the name is freed first.
    // The same goes for the FIFO below, where mkfifo fails on an existing name.
    fs::remove(InData("link.rec"));
    fs::create_symlink(InData("target.rec"), InData("link.rec"));
    EXPECT_EQ(recorder.Open("link.rec"), -1);
    // The target's text is compared as well, since a refusal that came after truncating through
    // the link would still have destroyed it.
    EXPECT_EQ(ReadWholeFile(InData("target.rec")), "not ours");
    fs::remove(InData("fifo.rec"));
    ASSERT_EQ(::mkfifo(InData("fifo.rec").c_str(), 0600), 0);
    EXPECT_EQ(recorder.Open("fifo.rec"), -1);
    EXPECT_TRUE(recorder.IsStopped());

    // A second open while a file is open is refused and leaves the first file recording.
    ASSERT_EQ(recorder.Open("first.rec"), 0);
    EXPECT_EQ(recorder.Open("second.rec"), -1);
    EXPECT_FALSE(fs::exists(InData("second.rec")));
    EXPECT_EQ(recorder.WriteText("kept"), 0);
    EXPECT_EQ(recorder.Close(), 0);
    EXPECT_EQ(recorder.Close(), -1);
    EXPECT_EQ(ReadWholeFile(InData("first.rec")).size(), 16u + 24u + 5u);  // the text and its terminator
}

// A scripted run of the recorder's writers, checked byte by byte against records typed in from the file
// tables: type, sub-type, main-place flag, length, user, time, payload.
TEST(MeetingRecorder, ScriptedRecordingMatchesTheFileLayoutByteForByte) {
    const fs::path path = InData("scripted.rec");
    WriteFile(path, std::string(5000, 'o'), fs::perms(0600));  // old contents must not survive
    uint32_t clock = 1114948800;                               // 2005-05-01 12:00:00 UTC
    // Each call returns the current second and moves on by one, so the expected records can count
    // t up in step. This holds only while the recorder reads the clock once per record and not in
    // Open: the first record must carry 1114948800.
    MeetingRecorder recorder([&clock] { return clock++; });
    const uint32_t own = 501, other = 777;
    MainUserId = own;  // the own user holds the main place

    // The length is given because the data holds a zero byte, at which a plain literal would end:
    // 5 bytes plus the 8 of " video-a" make 13.
    const std::string video1("\x01\x02\x03\x00\xFF video-a", 13);
    const std::string video2("key-frame", 9);
    const std::string audio(320, '\x5A');
    // Builds a full 940-byte user record. The password field covers offsets 35 to 50 with no
    // terminator, and the marker in the last byte, 939, shows that the record is kept to its end.
    const std::string userRecord = [] {
        std::string r(940, '\0');
        r.replace(0, 5, "alice");
        r.replace(35, 16, "0123456789abcdef");  // the password field, all 16 bytes used
        r[939] = '\x7F';
        return r;
    }();
    // The file keeps the user record without its password (16 bytes at offset 35).
    std::string recordedUser = userRecord;
    recordedUser.replace(35, 16, std::string(16, '\0'));
    // A cut-short record keeps what it has, its part of the password zeroed too.
    const std::string shortRecord("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH", 44);
    const std::string board("\x05whiteboard-stroke", 18);
    const std::string lecture(8188, '\x13');
    const std::string gbk("\xC4\xE3\xBA\xC3", 4);  // two characters of code page 936, stored as they are
    // U+00E9, U+20AC and U+1D11E (a surrogate pair) as UTF-16LE.
    const std::string wide("H\0i\0 \0\xE9\0\xAC\x20\x34\xD8\x1E\xDD", 14);

    ASSERT_EQ(recorder.Open(path.c_str()), 0);
    EXPECT_EQ(recorder.WriteEvent(11013, own), 0);
    EXPECT_EQ(recorder.WriteEvent(11013, other), 0);
    EXPECT_EQ(recorder.WriteEventData(11014, other, userRecord.data(), userRecord.size()), 0);
    EXPECT_EQ(recorder.WriteVideo(other, video1.data(), video1.size()), 0);
    EXPECT_EQ(recorder.WriteMainVideo(other, video2.data(), video2.size()), 0);
    EXPECT_EQ(recorder.WriteAudio(own, audio.data(), audio.size()), 0);
    EXPECT_EQ(recorder.WriteText("hello"), 0);
    EXPECT_EQ(recorder.WriteText(gbk), 0);
    EXPECT_EQ(recorder.WriteTextW(L"Hi \u00E9\u20AC\U0001D11E"), 0);
    EXPECT_EQ(recorder.WriteToolData(5, board.data(), board.size()), 0);
    // From here the same calls give other flags: video from 777 changes from 0 to 1 and audio from
    // 501 from 1 to 0, because the flag is taken at the time of writing.
    MainUserId = other;  // the main place moves
    EXPECT_EQ(recorder.WriteVideo(other, video1.data(), video1.size()), 0);
    EXPECT_EQ(recorder.WriteAudio(own, audio.data(), audio.size()), 0);
    EXPECT_EQ(recorder.WriteToolData(19, lecture.data(), lecture.size()), 0);
    EXPECT_EQ(recorder.WriteEventData(11015, other, std::string(940, '\0').data(), 940), 0);
    EXPECT_EQ(recorder.WriteEventData(11015, own, shortRecord.data(), shortRecord.size()), 0);
    EXPECT_EQ(recorder.WriteEvent(16, other), 0);
    EXPECT_EQ(recorder.Close(), 0);
    // The variable is shared by the whole process, so later tests would otherwise see user 777 in
    // the main place.
    MainUserId = 0;

    uint32_t t = 1114948800;
    // WriteAudio ran twice. WriteVideo ran twice and WriteMainVideo once, and both count as video.
    std::string expected = ExpectedFileHeader(/*audio*/ 2, /*video*/ 3);
    expected += ExpectedRecord(8, 11013, 1, own, t++, "");
    expected += ExpectedRecord(8, 11013, 0, other, t++, "");
    expected += ExpectedRecord(8, 11014, 0, other, t++, recordedUser);
    expected += ExpectedRecord(2, 100, 0, other, t++, video1);
    // WriteMainVideo sets the flag by itself: at this point user 501, not the sender 777, held the
    // main place.
    expected += ExpectedRecord(2, 100, 1, other, t++, video2);
    expected += ExpectedRecord(3, 0, 1, own, t++, audio);
    // Texts end in their terminator, counted in the record's length.
    expected += ExpectedRecord(1, 0, 0, 0, t++, std::string("hello", 6));
    expected += ExpectedRecord(1, 0, 0, 0, t++, gbk + '\0');
    // The 14 bytes of UTF-16LE are followed by a two-byte terminator, so the record's length is
    // 16.
    expected += ExpectedRecord(1, 1, 0, 0, t++, wide + std::string(2, '\0'));
    expected += ExpectedRecord(5, 0, 0, 0, t++, board);
    expected += ExpectedRecord(2, 100, 1, other, t++, video1);
    expected += ExpectedRecord(3, 0, 0, own, t++, audio);
    expected += ExpectedRecord(19, 0, 0, 0, t++, lecture);
    expected += ExpectedRecord(8, 11015, 0, other, t++, std::string(940, '\0'));
    // The 44 bytes reach 9 bytes into the password field. The first 35 stay, offsets 35 to 43
    // become zero, and the length remains 44 instead of being padded to 940.
    expected += ExpectedRecord(8, 11015, 0, own, t++,
                               std::string("abcdefghijklmnopqrstuvwxyz012345678") + std::string(9, '\0'));
    expected += ExpectedRecord(8, 16, 1, other, t++, "");

    const std::string actual = ReadWholeFile(path);
    // Sizes are compared first so that the loop cannot index past the end of the shorter string.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(actual[i]), static_cast<unsigned char>(expected[i]))
            << "offset " << i;
    EXPECT_EQ(Mode(path), 0600u);
}

TEST(RecordFormat, HeadersDecodeFromTheLayoutAndShortInputIsRefused) {
    // Four different bytes in the count reveal a wrong byte order, which a value such as 7 in one
    // place could hide.
    const std::string file = ExpectedFileHeader(0x01020304, 7);
    const std::string record = ExpectedRecord(8, 11014, 1, 0xA0B0C0D0, 1114948800, "");
    const auto* f = reinterpret_cast<const uint8_t*>(file.data());
    const auto* r = reinterpret_cast<const uint8_t*>(record.data());

    RecordFileHeader fh;
    ASSERT_TRUE(DecodeRecordFileHeader(f, 16, fh));
    EXPECT_EQ(fh.reserved0 | fh.reserved1, 0u);
    EXPECT_EQ(fh.audioCount, 0x01020304u);
    EXPECT_EQ(fh.videoCount, 7u);
    RecordHeader rh;
    ASSERT_TRUE(DecodeRecordHeader(r, 24, rh));
    EXPECT_EQ(rh.type, 8u);
    EXPECT_EQ(rh.subType, 11014u);
    EXPECT_EQ(rh.mainPlace, 1u);
    EXPECT_EQ(rh.length, 0u);
    EXPECT_EQ(rh.user, 0xA0B0C0D0u);
    EXPECT_EQ(rh.time, 1114948800u);
    auto again = EncodeRecordHeader(rh);
    EXPECT_EQ(std::string(again.begin(), again.end()), record);

    // Distinct values in the fields make a partial decode visible. Both refused calls, one byte
    // short and with a null pointer, must leave the struct as it was.
    RecordHeader untouched{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(DecodeRecordHeader(r, 23, untouched));
    EXPECT_FALSE(DecodeRecordHeader(nullptr, 24, untouched));
    EXPECT_EQ(untouched.time, 6u);
    EXPECT_FALSE(DecodeRecordFileHeader(f, 15, fh));
}

TEST(MeetingRecorder, MediaPayloadsBeyondTheir16BitLengthAreRefused) {
    MeetingRecorder recorder;
    ASSERT_EQ(recorder.Open("big.rec"), 0);
    // 65535 is the largest value 16 bits hold. A length of 65536 would wrap to 0 and leave its
    // payload to be read as further records.
    const std::string fits(65535, 'a'), tooLong(65536, 'b');
    using Writer = int (*)(MeetingRecorder&, const std::string&);
    // Lambdas without captures convert to plain function pointers, so the different writers fit in
    // one array and run through the same loop.
    const Writer writers[] = {
        [](MeetingRecorder& r, const std::string& s) { return r.WriteVideo(1, s.data(), s.size()); },
        [](MeetingRecorder& r, const std::string& s) { return r.WriteMainVideo(1, s.data(), s.size()); },
        [](MeetingRecorder& r, const std::string& s) { return r.WriteAudio(1, s.data(), s.size()); },
        [](MeetingRecorder& r, const std::string& s) { return r.WriteToolData(6, s.data(), s.size()); },
    };
    for (Writer w : writers) {
        // A refusal must leave no bytes behind: the file parsed below holds just the four fitting
        // payloads and the text.
        EXPECT_EQ(w(recorder, tooLong), -1);
        EXPECT_EQ(w(recorder, fits), 0);
    }
    // Text and events keep a 32-bit length (a text's counts its terminator).
    EXPECT_EQ(recorder.WriteText(tooLong), 0);
    EXPECT_EQ(recorder.AudioCount(), 1u);
    // One WriteVideo and one WriteMainVideo were accepted. The refused calls and the tool data do
    // not count.
    EXPECT_EQ(recorder.VideoCount(), 2u);
    ASSERT_EQ(recorder.Close(), 0);
    auto records = ParseRecordFile(ReadWholeFile(InData("big.rec")));
    ASSERT_EQ(records.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(records[i].length, 65535u);
    EXPECT_EQ(records[4].length, 65537u);
}

// Writers on several threads, with windows opening and closing through the state (whose lock the
// recorder's nests inside): every record stays whole and the header counts what was written.
TEST(MeetingRecorder, ConcurrentWritersKeepEveryRecordWhole) {
    // Declared before the state, which is given its address, so the recorder is destroyed after
    // it.
    MeetingRecorder recorder;
    CMeetingState state;
    state.SetRecorder(&recorder);
    ASSERT_EQ(recorder.Open("threads.rec"), 0);
    constexpr int kRounds = 400;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        const std::string block(320, 'A');
        for (int i = 0; i < kRounds; ++i) recorder.WriteAudio(1, block.data(), block.size());
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Sizes vary from 100 to at most 3099, since the remainder is taken before 100 is
            // added: for i = 100, 3700 % 3000 is 700 and the packet has 800 bytes. Changing sizes
            // make a torn or interleaved record easier to notice.
            const std::string packet(100 + i * 37 % 3000, 'V');
            recorder.WriteVideo(2, packet.data(), packet.size());
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) recorder.WriteText(std::string(1 + i % 200, 'T'));
    });
    threads.emplace_back([&] {
        FakeSmallVideo w(9);
        // Half the rounds are enough, because adding and removing the window each write an event:
        // 200 rounds give 400 records of type 8.
        for (int i = 0; i < kRounds / 2; ++i) {
            state.AddUserWindow(9, &w);
            state.CountActiveWindows();
            state.RemoveUserWindow(9);
        }
    });
    // All writers must have finished before Close, or the exact counts below could miss records.
    for (auto& t : threads) t.join();
    ASSERT_EQ(recorder.Close(), 0);

    const std::string file = ReadWholeFile(InData("threads.rec"));
    std::map<uint32_t, int> byType;
    for (const auto& r : ParseRecordFile(file)) {
        ++byType[r.type];
        // Each writer has its own fill letter, so a byte from another thread's record stands out.
        // Events take 'T' too and pass with an empty payload.
        const char fill = r.type == 3 ? 'A' : r.type == 2 ? 'V' : 'T';
        std::string body = r.payload;
        if (r.type == 1) {  // a text ends in its terminator
            ASSERT_FALSE(body.empty());
            EXPECT_EQ(body.back(), '\0');
            body.pop_back();
        }
        EXPECT_EQ(body.find_first_not_of(fill), std::string::npos) << "record of type " << r.type;
    }
    EXPECT_EQ(byType[3], kRounds);
    EXPECT_EQ(byType[2], kRounds);
    EXPECT_EQ(byType[1], kRounds);
    EXPECT_EQ(byType[8], kRounds);  // one opened and one closed event per round
    // The header holds the audio count at offset 8 and the video count at offset 12. Both must
    // equal the number of calls even though they were raised from different threads.
    EXPECT_EQ(ReadLe32(file, 8), static_cast<uint32_t>(kRounds));
    EXPECT_EQ(ReadLe32(file, 12), static_cast<uint32_t>(kRounds));
}

}  // namespace
