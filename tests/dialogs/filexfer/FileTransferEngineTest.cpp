// Two file-transfer engines over an in-process relay on a manual clock: whole files through loss,
// duplicates and reordering, the window's growth, every time-out, cancel and refusal from each side, and
// hostile packets that must change nothing outside the download folder.
#include <gtest/gtest.h>

#include "BlockSet.h"
#include "FileXferHarness.h"
#include "base/ByteOrder.h"
#include "fixtures/FileSizeLimit.h"

namespace {

using namespace xfertest;
using filexfer::FilePacketHeader;
using filexfer::FilePacketType;

// Carol has no engine of her own. She appears only as the sender of packets put in by hand.
constexpr uint32_t kAlice = 1001, kBob = 1002, kCarol = 1003;

// Alice sends from "out" and bob saves into "in", both under one root for each test. Nothing
// happens by itself: packets move when the relay is flushed, and time passes only with
// relay_.Second(), so the time-outs are exact and take no real waiting.
class FileXfer : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        root_ = fs::temp_directory_path() / ("filexfer-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "out");
        fs::create_directories(root_ / "in");
        bob_.downloads = root_ / "in";
        relay_.Attach(alice_);
        relay_.Attach(bob_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Source(const std::string& name, const Bytes& content) {
        const fs::path p = root_ / "out" / name;
        WriteFile(p, content);
        return p;
    }
    // Seconds until both ends are done (no transfers left) or the limit passes; the seconds taken.
    int RunUntilDone(int limit) {
        // Returns at least 1 on success and -1 when the limit passes, which is why callers check
        // for more than 0.
        for (int s = 1; s <= limit; ++s) {
            relay_.Second();
            if (alice_.TransferCount() == 0 && bob_.TransferCount() == 0) return s;
        }
        return -1;
    }
    // The files in the test's folder, outside "out".
    std::vector<std::string> Received() {
        std::vector<std::string> names;
        // Walks the whole root and not just "in", so a file that was written beside the download
        // folder by mistake shows up in the list.
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_regular_file() && e.path().parent_path() != root_ / "out")
                names.push_back(fs::relative(e.path(), root_).string());
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Hands a packet straight to an engine, past the relay. The from argument is the sender the
    // relay would vouch for, while h carries the sender the packet claims, so a test can make the
    // two differ.
    void Inject(TestEngine& to, uint32_t from, FilePacketHeader h, const Bytes& payload = {}) {
        const Bytes p = filexfer::BuildFilePacket(h, payload.data(), uint32_t(payload.size()));
        to.OnRecv(p.data(), uint32_t(p.size()), from);
    }

    fs::path root_;
    Relay relay_{7};  // outlives the engines, which send their cancels as they go
    TestEngine alice_{kAlice}, bob_{kBob};
};

TEST_F(FileXfer, FilesArriveWholeThroughLossDuplicatesAndReordering) {
    // The sizes sit on the edges of the 1024-byte block: no block at all, a short one, exactly
    // one, one plus a single byte, and 10,240 blocks.
    struct Case {
        size_t size;
        uint32_t seed;
    } cases[] = {{0, 1}, {1, 2}, {1024, 3}, {1025, 4}, {10 * 1024 * 1024, 5}};
    relay_.drop = 0.05;
    relay_.duplicate = 0.05;
    relay_.reorder = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The logs add up over all cases, so they are emptied for the counts of exactly 1 below.
        alice_.log.Clear();
        bob_.log.Clear();
        const std::string name = "file" + std::to_string(c.size) + ".bin";
        const Bytes content = Pattern(c.size, c.seed);
        ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source(name, content).string()), 1);
        // At no more than 256 blocks a second the largest file needs at least 10,240 / 256 = 40
        // seconds. The limit of 400 leaves room for asking again after losses.
        ASSERT_GT(RunUntilDone(400), 0) << alice_.log.Joined() << " | " << bob_.log.Joined();
        EXPECT_TRUE(ReadFile(root_ / "in" / name) == content);
        EXPECT_EQ(fs::file_size(root_ / "in" / name), c.size);
        EXPECT_EQ(alice_.Count("send over"), 1) << alice_.log.Joined();
        EXPECT_EQ(bob_.Count("recv over"), 1) << bob_.log.Joined();
        // The receiver is logged first, so 1002>1001 is bob taking a file from alice.
        EXPECT_EQ(bob_.Count("recv new " + name + " " + std::to_string(c.size) + " 1002>1001"), 1);
        EXPECT_EQ(alice_.Count("send error") + bob_.Count("recv error"), 0);
    }
}

TEST_F(FileXfer, TheWindowGrowsByTheRuleAndAsksForAtMost256Blocks) {
    relay_.record = true;
    const Bytes content = Pattern(3 * 1024 * 1024, 9);
    ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("big", content).string()), 1);
    ASSERT_GT(RunUntilDone(200), 0);
    EXPECT_TRUE(ReadFile(root_ / "in" / "big") == content);
    std::vector<uint32_t> asked;
    // Offset 24 holds the payload length, and a request's payload has four bytes for each block
    // number, so the quotient is the number of blocks asked for.
    for (const auto& p : relay_.seen)
        if (p.bytes[1] == uint8_t(FilePacketType::kRequest)) asked.push_back(GetLE32(&p.bytes[24]) / 4);
    // The 3,072 blocks need at least 3,072 / 256 = 12 requests.
    ASSERT_GT(asked.size(), 10u);
    // Without loss every block asked for arrives within the second: each window follows from the last.
    uint32_t window = 1, received = 1;
    // The last request is left out, because it may ask for fewer blocks than the window allows
    // when the file runs out.
    for (size_t i = 0; i + 1 < asked.size(); ++i) {
        EXPECT_EQ(asked[i], std::min<uint32_t>(window, 256)) << "second " << i;
        received += asked[i];
        // Integer division matters here. The first round counts 1 + 1 = 2 received, so the window
        // becomes (1 + 2 + 1) / 2 + 1 = 3; with 3 received it is (3 + 3 + 1) / 2 + 1 = 4. The
        // window itself may pass 256, and only the number asked for is capped.
        window = (window + received * 12 / 10 + 1) / 2 + 1;
        received = 0;
    }
    EXPECT_EQ((std::vector<uint32_t>(asked.begin(), asked.begin() + 3)), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), 256u);
    // The receiver's percents rise to 99 and never fall.
    ASSERT_FALSE(bob_.progress.empty());
    // Sorted allows equal neighbours: the percentage may stand still but not go back.
    EXPECT_TRUE(std::is_sorted(bob_.progress.begin(), bob_.progress.end()));
}

TEST_F(FileXfer, PercentStays99WhileOneBlockOf500IsMissing) {
    const Bytes content = Pattern(500 * 1024, 3);
    bool hold = true;
    relay_.filter = [&](const FilePacketHeader& h) {
        // Block numbers start at 1, so 500 is the last block of this file.
        return hold && h.type == FilePacketType::kBlock && h.word28 == 500;
    };
    ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("five", content).string()), 1);
    // Forty seconds are enough for the other 499 blocks and stay below the 60 after which a silent
    // partner counts as gone.
    for (int s = 0; s < 40; ++s) relay_.Second();
    ASSERT_FALSE(bob_.progress.empty());
    // 499 of 500 is 99.8 percent and shows as 99, so rounding must go down.
    EXPECT_EQ(bob_.progress.back(), 99);
    EXPECT_EQ(bob_.Count("recv over"), 0);
    hold = false;
    // The receiver keeps asking for what is missing, so the block arrives soon after it is let
    // through.
    ASSERT_GT(RunUntilDone(20), 0);
    EXPECT_TRUE(ReadFile(root_ / "in" / "five") == content);
}

TEST_F(FileXfer, SavingOverALongerFileLeavesExactlyTheReceivedBytes) {
    // Without cutting the old file, 3,500 of its bytes would remain after the 1,500 received.
    WriteFile(root_ / "in" / "same", Pattern(5000, 1));
    const Bytes content = Pattern(1500, 2);
    ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("same", content).string()), 1);
    ASSERT_GT(RunUntilDone(30), 0);
    EXPECT_TRUE(ReadFile(root_ / "in" / "same") == content);
}

TEST_F(FileXfer, EachTimeOutFiresJustAfterItsLimit) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int limit;          // seconds that pass without an error
        const char* error;  // the end that reports it
    };
    // An offer may wait 120 seconds, since a person has to answer it. Once data flows, 60 seconds
    // of silence end the transfer at the side that is left.
    const Case cases[] = {
        {"offer unanswered (save dialog cancelled)", [&] { bob_.answer = TestEngine::Answer::kIgnore; }, 120,
         "send error"},
        {"receiver gone while sending", [&] { relay_.gone = kBob; }, 60, "send error"},
        {"sender gone while receiving", [&] { relay_.gone = kAlice; }, 60, "recv error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alice_.log.Clear();
        bob_.log.Clear();
        // The defaults are restored before arrange runs, because each case changes one of them.
        bob_.answer = TestEngine::Answer::kAccept;
        relay_.gone = 0;
        c.arrange();
        ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("slow", Pattern(100 * 1024, 4)).string()), 1);
        // The offer, the accept and its first request still get through.
        const uint32_t gone = std::exchange(relay_.gone, 0);
        // With nobody gone for the moment, the flush carries the opening exchange through. After
        // it the partner disappears, so the silence starts in a running transfer.
        relay_.Flush();
        relay_.gone = gone;
        // No error may appear in the first limit seconds, and exactly one must appear in the two
        // after them, so a time-out that is early, late or repeated fails.
        for (int s = 0; s < c.limit; ++s) relay_.Second();
        EXPECT_EQ(alice_.Count("send error") + bob_.Count("recv error"), 0)
            << alice_.log.Joined() << " | " << bob_.log.Joined();
        relay_.Second();
        relay_.Second();
        EXPECT_EQ(alice_.Count(c.error) + bob_.Count(c.error), 1)
            << alice_.log.Joined() << " | " << bob_.log.Joined();
        relay_.gone = 0;
        bob_.answer = TestEngine::Answer::kAccept;
        // The other end may still hold its half of the transfer. Seventy seconds are more than its
        // own 60-second limit, so both counts must reach 0 before the next case starts.
        for (int s = 0; s < 70 && (alice_.TransferCount() || bob_.TransferCount()); ++s) relay_.Second();
        for (auto& t : {alice_.TransferCount(), bob_.TransferCount()}) EXPECT_EQ(t, 0u);
    }
}

TEST_F(FileXfer, CancelFromEitherSideStopsBothEnds) {
    for (bool fromSender : {true, false}) {
        SCOPED_TRACE(fromSender ? "sender cancels" : "receiver cancels");
        alice_.log.Clear();
        bob_.log.Clear();
        ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("c", Pattern(400 * 1024, 5)).string()), 1);
        // By the window rule the first five requests ask for 1 + 3 + 4 + 5 + 7 = 20 of the 400
        // blocks, so the transfer is well under way and far from complete.
        for (int s = 0; s < 5; ++s) relay_.Second();
        // Handles are the engines' own; each side has one live transfer.
        TestEngine& who = fromSender ? alice_ : bob_;
        // The test does not know the live handle, so it tries 1 to 19. The single "interrupted" on
        // each side shows that the other numbers have no effect.
        for (uint32_t h = 1; h < 20; ++h) who.CancelTransfer(h);
        relay_.Flush();
        EXPECT_EQ(alice_.Count("send interrupted"), 1) << alice_.log.Joined();
        EXPECT_EQ(bob_.Count("recv interrupted"), 1) << bob_.log.Joined();
        EXPECT_EQ(alice_.Count("send over") + bob_.Count("recv over"), 0);
        // Cancelled transfers are not dropped at once; the timer clears them, so the count is read
        // after two more seconds.
        relay_.Second();
        relay_.Second();
        EXPECT_EQ(alice_.TransferCount() + bob_.TransferCount(), 0u);
    }
}

// A full disk at the receiver: the failed write ends the transfer with an error there, the sender gets
// the cancel, and neither end reports the file as received.
TEST_F(FileXfer, AFailedWriteAtTheReceiverCancelsTheTransfer) {
    const Bytes content = Pattern(400 * 1024, 8);
    // Written before the limit is set, because the 400 KB source would itself exceed the 100 KB
    // allowed.
    const fs::path source = Source("full", content);
    {
        // The limit applies only in this block, so the checks after it run without it.
        FileSizeLimit full(100 * 1024);
        ASSERT_TRUE(full.ok());
        ASSERT_EQ(alice_.SendFile(kAlice, kBob, source.string()), 1);
        EXPECT_GT(RunUntilDone(60), 0) << alice_.log.Joined() << " | " << bob_.log.Joined();
    }
    EXPECT_EQ(bob_.Count("recv error"), 1) << bob_.log.Joined();
    EXPECT_EQ(alice_.Count("send interrupted"), 1) << alice_.log.Joined();
    EXPECT_EQ(alice_.Count("send over") + bob_.Count("recv over"), 0);
    EXPECT_EQ(alice_.TransferCount() + bob_.TransferCount(), 0u);
    // The partial file stays on disk, shorter than the source. file_size would throw if it had
    // been removed.
    EXPECT_LT(fs::file_size(root_ / "in" / "full"), content.size());
}

TEST_F(FileXfer, ARefusedOfferIsRefusedThreeTimesAndReportedOnce) {
    bob_.answer = TestEngine::Answer::kRefuse;
    relay_.record = true;
    ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("no", Pattern(10, 6)).string()), 1);
    relay_.Flush();
    int refusals = 0;
    for (const auto& p : relay_.seen) refusals += p.bytes[1] == uint8_t(FilePacketType::kRefuse);
    // Sending three copies covers the loss of one or two. The sender must therefore accept the
    // repeats without reporting them again.
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(alice_.Count("send refused"), 1);
    EXPECT_EQ(Received(), std::vector<std::string>{});
    relay_.Second();
    EXPECT_EQ(alice_.TransferCount(), 0u);
}

TEST_F(FileXfer, SendFileRefusesWhatCannotBeSent) {
    const fs::path ok = Source("ok", Pattern(3, 1));
    // A transfer to oneself, a user id of 0 on either side, a missing file and a folder are each
    // refused with 0.
    EXPECT_EQ(alice_.SendFile(kAlice, kAlice, ok.string()), 0);
    EXPECT_EQ(alice_.SendFile(0, kBob, ok.string()), 0);
    EXPECT_EQ(alice_.SendFile(kAlice, 0, ok.string()), 0);
    EXPECT_EQ(alice_.SendFile(kAlice, kBob, (root_ / "missing").string()), 0);
    EXPECT_EQ(alice_.SendFile(kAlice, kBob, root_.string()), 0);  // a folder
    // 2 GB (a sparse file) is too big; one byte less is not.
    const fs::path big = root_ / "out" / "big";
    WriteFile(big, {});
    // 0x80000000 is 2,147,483,648 bytes, one more than a signed 32-bit number can hold, and
    // 0x7fffffff is the largest size accepted.
    fs::resize_file(big, 0x80000000ull);
    EXPECT_EQ(alice_.SendFile(kAlice, kBob, big.string()), 0);
    fs::resize_file(big, 0x7fffffffull);
    EXPECT_EQ(alice_.SendFile(kAlice, kBob, big.string()), 1);
    // Only the accepted call left a transfer behind; the refused ones must leave none.
    EXPECT_EQ(alice_.TransferCount(), 1u);
}

TEST_F(FileXfer, HostileOffersAreRefusedOrReducedToAPlainName) {
    struct Case {
        const char* what;
        Bytes name;  // the payload
        uint32_t blocks, size;
        uint32_t from;       // the relay's sender (the packet claims alice)
        const char* expect;  // the name put to the user, or "" when dropped
    };
    // Builds the name as it is sent, with its closing zero unless the case is about a missing one.
    auto Z = [](std::string s, bool terminate = true) {
        Bytes b(s.begin(), s.end());
        if (terminate) b.push_back(0);
        return b;
    };
    // A path is cut to its last part at either kind of slash, and what remains must be a usable
    // name. The block count must fit the size: 5,000 bytes need 5 blocks, not 3. For 2 GB the
    // count does fit, 0x200000 * 1024 = 0x80000000, so there the size alone is refused.
    const Case cases[] = {
        {"plain", Z("report.pdf"), 1, 10, kAlice, "report.pdf"},
        {"a path", Z("../../../etc/cron.d/evil"), 1, 10, kAlice, "evil"},
        {"a Windows path", Z("C:\\..\\..\\boot.ini"), 1, 10, kAlice, "boot.ini"},
        {"dot-dot", Z(".."), 1, 10, kAlice, ""},
        {"ends in a separator", Z("dir/"), 1, 10, kAlice, ""},
        {"a leading dot", Z(".bashrc"), 1, 10, kAlice, ""},
        {"a control character", Z("a\nb"), 1, 10, kAlice, ""},
        {"no terminator", Z("name", false), 1, 10, kAlice, ""},
        {"empty", Z(""), 1, 10, kAlice, ""},
        {"a lying block count", Z("x"), 3, 5000, kAlice, ""},
        {"no blocks for bytes", Z("x"), 0, 1, kAlice, ""},
        {"2 GB", Z("x"), 0x200000, 0x80000000u, kAlice, ""},
        {"from another user than it claims", Z("x"), 1, 10, kCarol, ""},
    };
    // Bob's end records offers without answering, which lets the test look at the name first and
    // accept by hand.
    bob_.answer = TestEngine::Answer::kIgnore;
    uint32_t handle = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bob_.offers.clear();
        // Each case gets a new handle, because an offer repeated with the same handle is taken for
        // a copy and dropped.
        FilePacketHeader h{FilePacketType::kOffer, ++handle, 0, kAlice, kBob, 0, c.blocks, c.size};
        Inject(bob_, c.from, h, c.name);
        if (*c.expect) {
            ASSERT_EQ(bob_.offers.size(), 1u);
            EXPECT_EQ(bob_.offers[0].name, c.expect);
            EXPECT_EQ(bob_.offers[0].fromUser, kAlice);
            // Accepted, it lands in the download folder under that name.
            EXPECT_TRUE(bob_.AcceptOffer(bob_.offers[0], (bob_.downloads / bob_.offers[0].name).string()));
            EXPECT_TRUE(fs::exists(root_ / "in" / c.expect));
            // A second copy of that offer is not asked about again.
            Inject(bob_, c.from, h, c.name);
            EXPECT_EQ(bob_.offers.size(), 1u);
        } else {
            EXPECT_TRUE(bob_.offers.empty());
        }
    }
    // A payload length past the bytes that arrived.
    Bytes cut =
        filexfer::BuildFilePacket({FilePacketType::kOffer, 77, 0, kAlice, kBob, 0, 1, 10}, Z("x").data(), 2);
    // The length field now claims 50 bytes where 2 follow. The second call below also cuts the
    // packet itself to 35 bytes.
    PutLE32(&cut[24], 50);
    bob_.offers.clear();
    bob_.OnRecv(cut.data(), uint32_t(cut.size()), kAlice);
    bob_.OnRecv(cut.data(), 35, kAlice);
    EXPECT_TRUE(bob_.offers.empty());
    // Just the three accepted names exist, all inside "in". The list covers the whole root, so a
    // path that climbed one folder up would be seen here.
    EXPECT_EQ(Received(), (std::vector<std::string>{"in/boot.ini", "in/evil", "in/report.pdf"}));
}

TEST_F(FileXfer, BlocksFromOthersPastTheEndOrTooLongAreNotWritten) {
    // Bob accepts a 1,025-byte file from alice's transfer 5; his transfer's handle is 1.
    bob_.send = nullptr;
    // Two blocks for 1,025 bytes means block 1 must have exactly 1,024 bytes and block 2 exactly
    // 1. The rejected packets below depend on these sizes.
    FilePacketHeader offer{FilePacketType::kOffer, 5, 0, kAlice, kBob, 0, 2, 1025};
    Inject(bob_, kAlice, offer, {'f', 0});
    ASSERT_EQ(bob_.TransferCount(), 1u);
    // Every block is addressed to bob's transfer 1. The sending user, the sending handle and the
    // block number are what the cases vary.
    auto block = [](uint32_t n, uint32_t srcHandle, uint32_t srcUser) {
        return FilePacketHeader{FilePacketType::kBlock, srcHandle, 1, srcUser, kBob, 0, n, 0};
    };
    const Bytes full(1024, 'A'), one{'B'}, two{'B', 'C'};
    Inject(bob_, kCarol, block(1, 5, kCarol), full);  // a third user
    Inject(bob_, kCarol, block(1, 5, kAlice), full);  // a third user claiming to be alice
    Inject(bob_, kAlice, block(1, 6, kAlice), full);  // alice, another transfer's handle
    Inject(bob_, kAlice, block(3, 5, kAlice), full);  // past the last block
    Inject(bob_, kAlice, block(0, 5, kAlice), full);
    Inject(bob_, kAlice, block(2, 5, kAlice), full);  // the last block, too long
    Inject(bob_, kAlice, block(2, 5, kAlice), two);
    Inject(bob_, kAlice, block(1, 5, kAlice), one);  // a short middle block
    // The file already exists from the accept, and its size of 0 shows that none of the eight
    // packets above was written.
    EXPECT_EQ(fs::file_size(root_ / "in" / "f"), 0u);
    // The last block comes first, so it has to be written at offset 1,024 and not simply appended.
    Inject(bob_, kAlice, block(2, 5, kAlice), one);
    Inject(bob_, kAlice, block(1, 5, kAlice), full);
    Inject(bob_, kAlice, block(1, 5, kAlice), Bytes(1024, 'Z'));  // a second copy is not written
    Bytes expect = full;
    expect.push_back('B');
    EXPECT_TRUE(ReadFile(root_ / "in" / "f") == expect);
    // A cancel from carol changes nothing; alice's ends it.
    Inject(bob_, kCarol, {FilePacketType::kCancel, 5, 1, kCarol, kBob, 0, 0, 0});
    EXPECT_EQ(bob_.Count("recv interrupted"), 0);
    // The end is reported from the timer, not at the moment the last block arrives.
    bob_.OnTimer();
    EXPECT_EQ(bob_.Count("recv over"), 1);
    EXPECT_EQ(Received(), std::vector<std::string>{"in/f"});
}

TEST_F(FileXfer, TheSenderAnswersOnlyRequestsInRangeFromItsReceiver) {
    relay_.record = true;
    // Bob's engine stays silent, so the only answers alice gets are the ones the test puts in.
    bob_.answer = TestEngine::Answer::kIgnore;
    ASSERT_EQ(alice_.SendFile(kAlice, kBob, Source("r", Pattern(3000, 1)).string()), 1);  // 3 blocks
    relay_.Flush();
    ASSERT_EQ(bob_.offers.size(), 1u);
    // Bob's end is played by hand: accept from handle 40, then requests.
    Inject(alice_, kBob, {FilePacketType::kAccept, 40, 1, kBob, kAlice, 0, 0, 0});
    // Handle 40 is the one given in the accept and must match in every request. The extra bytes
    // make the payload length something other than a multiple of four.
    auto request = [](std::vector<uint32_t> numbers, uint32_t srcHandle = 40, uint32_t extra = 0) {
        Bytes b(numbers.size() * 4 + extra);
        for (size_t i = 0; i < numbers.size(); ++i) PutLE32(&b[4 * i], numbers[i]);
        return std::make_pair(FilePacketHeader{FilePacketType::kRequest, srcHandle, 1, kBob, kAlice, 0, 0, 0},
                              b);
    };
    // Blocks leave on the timer and not when the request arrives. The record is emptied first, so
    // the result holds just what this one tick sent.
    auto blocksSent = [&] {
        relay_.seen.clear();
        alice_.OnTimer();
        std::vector<uint32_t> n;
        for (const auto& p : relay_.seen)
            if (p.bytes[1] == uint8_t(FilePacketType::kBlock)) n.push_back(GetLE32(&p.bytes[28]));
        relay_.Flush();
        return n;
    };
    // The file has blocks 1 to 3, so 0, 4 and 0xffffffff all fall outside it. The 257 numbers are
    // each valid, but the request is over the limit of 256 and is dropped whole. One number plus
    // two bytes gives a ragged length of 6.
    const struct {
        const char* what;
        std::pair<FilePacketHeader, Bytes> packet;
        uint32_t from;
    } ignored[] = {
        {"out of range", request({0, 4, 0xffffffffu}), kBob},
        {"257 numbers", request(std::vector<uint32_t>(257, 1)), kBob},
        {"a ragged length", request({1}, 40, 2), kBob},
        {"another handle", request({1}, 41), kBob},
        {"a third user", request({1}), kCarol},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.what);
        Inject(alice_, c.from, c.packet.first, c.packet.second);
        // Checked after each packet, so a block queued by one case cannot be blamed on the next.
        EXPECT_TRUE(blocksSent().empty());
    }
    // A bad number does not spoil the rest of a request: 9 is skipped, the second 3 adds nothing,
    // and the blocks go out in ascending order.
    Inject(alice_, kBob, request({3, 1, 3, 9}).first, request({3, 1, 3, 9}).second);
    EXPECT_EQ(blocksSent(), (std::vector<uint32_t>{1, 3}));
}

TEST(BlockSet, KeepsIntervalsAcrossAddsAndRemoves) {
    filexfer::BlockSet s;
    s.AddRange(1, 10);
    s.AddRange(20, 30);
    // The ranges only touch, at 10 and 11 and at 19 and 20, without overlapping. They must still
    // merge into the single interval 1 to 30.
    s.AddRange(11, 19);  // joins the two
    EXPECT_EQ(s.Intervals(), 1u);
    EXPECT_EQ(s.Count(), 30u);
    // Taking 15 out splits the interval into 1 to 14 and 16 to 30. Remove returns whether the
    // number was there, so the second call gives false.
    EXPECT_TRUE(s.Remove(15));
    EXPECT_FALSE(s.Remove(15));
    EXPECT_EQ(s.Intervals(), 2u);
    EXPECT_EQ(s.NextFrom(15), 16u);
    // 0 means that nothing follows. This works because block numbers start at 1.
    EXPECT_EQ(s.NextFrom(31), 0u);
    EXPECT_TRUE(s.Remove(1));
    EXPECT_EQ(s.Min(), 2u);
    // The range ends at the largest 32-bit number, where adding one to the end wraps to 0. It
    // holds 16 numbers beside the 28 left from 30 after two removals.
    s.AddRange(0xfffffff0u, 0xffffffffu);
    EXPECT_EQ(s.Count(), 28u + 16u);
    EXPECT_TRUE(s.Contains(0xffffffffu));
    EXPECT_FALSE(s.Contains(0));
}

}  // namespace
