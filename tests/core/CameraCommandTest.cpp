// Carrying out camera commands: the record, the command table and the USB camera's repeat worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeCamera.h"
#include "meeting/CameraCommand.h"
#include "meeting/CameraCommandExecutor.h"
#include "sys/Clock.h"

namespace {

using namespace std::chrono_literals;

// Builds a full 24-byte record through ToBytes, which tests can run, compare or cut short. The
// command number is passed as text because the record stores it as digits.
std::array<uint8_t, CameraCommand::kSize> Record(const std::string& number, uint32_t value = 0,
                                                 uint32_t target = 77) {
    CameraCommand c;
    c.target = target;
    c.numberText = number;
    c.value = value;
    return c.ToBytes();
}

// Runs a CameraCommandExecutor against a fake camera that lists its calls and a clock that moves
// only when a test advances it. The repeat worker is a real thread, so a clock move takes effect a
// little later: tests follow it with WaitFor, WorkerEnds or LetWorkerLook. exec_ is declared last
// and therefore destroyed first, while the camera, clock and flag it refers to still exist.
class CameraCommandTest : public ::testing::Test {
protected:
    void SetUp() { Make(); }
    void Make() {
        CameraCommandExecutor::Links links;
        links.camera = &camera_;
        links.settingsWindowExists = [this] { return windowExists_.load(); };
        links.protocolName = protocol_;
        links.clock = &clock_;
        exec_ = std::make_unique<CameraCommandExecutor>(std::move(links));
    }
    void SetProtocol(std::string name) {
        // The copy has to come before the move below, which leaves name unspecified. protocol_
        // also keeps the name for a later Make.
        protocol_ = name;
        exec_->SetProtocolName(std::move(name));
    }
    void Run(const std::string& number, uint32_t value = 0) {
        auto r = Record(number, value);
        // Unknown and ignored commands return 0 too, so tests judge the effect by the camera's
        // calls.
        EXPECT_EQ(exec_->ExecuteCameraCommand(r.data(), static_cast<int>(r.size())), 0);
    }
    // Waits, bounded in real time, until the repeat worker has ended.
    bool WorkerEnds() {
        // At most 500 rounds of 10 ms, about five seconds, before the worker counts as stuck.
        for (int i = 0; i < 500 && exec_->Repeating(); ++i) std::this_thread::sleep_for(10ms);
        return !exec_->Repeating();
    }
    // Gives the worker a few of its polls to react to a clock move that should change nothing.
    void LetWorkerLook() {
        // Sleeps in real time, because the worker looks at clock_ on its own thread. This suits
        // checks that nothing happened; for an expected call use the camera's WaitFor, which does
        // not depend on a guessed delay.
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * CameraCommandExecutor::kClockPollMs));
    }

    FakeCamera camera_;
    plat::ManualClock clock_{5000};
    std::atomic<bool> windowExists_{true};
    std::string protocol_ = "PELCO-D";
    std::unique_ptr<CameraCommandExecutor> exec_;
};

TEST(CameraCommandRecord, FieldsAtTheirOffsets) {
    auto bytes = Record("23", 5, 0x01020304);
    // The target is little-endian, so 0x01020304 starts with 4. The number is ASCII text in 16
    // zero-padded bytes from offset 4, and the value follows at offset 20, also little-endian.
    const uint8_t expected[24] = {4, 3, 2, 1, '2', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));
    CameraCommand c = CameraCommand::Parse(bytes.data(), 24);
    EXPECT_EQ(c.target, 0x01020304u);
    EXPECT_EQ(c.numberText, "23");
    EXPECT_EQ(c.value, 5u);
    EXPECT_EQ(c.Number(), 23);
}

// Only leading digits count, and neither a space nor a sign is skipped: "1 2" gives 1 and "+3"
// gives 0. A number too large stops at kMaxNumber + 1 instead of overflowing, so it cannot wrap
// around to a real command.
TEST(CameraCommandRecord, NumberTextStopsAtTheFirstNonDigit) {
    const struct {
        const char* text;
        int number;
        // clang-format off
    } cases[] = {
        {"3", 3},
        {"24", 24},
        {"007", 7},
        {"3abc", 3},
        {"abc", 0},
        {"", 0},
        {" 3", 0},
        {"+3", 0},
        {"-3", 0},
        {"1 2", 1},
        {"999999999999999", CameraCommand::kMaxNumber + 1},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(CameraCommand::ParseNumber(c.text), c.number) << c.text;
}

TEST(CameraCommandRecord, ShortLongAndUnterminatedRecords) {
    // A record of five bytes holds its first digit; what is missing reads as zero.
    const uint8_t five[5] = {9, 0, 0, 0, '3'};
    CameraCommand c = CameraCommand::Parse(five, 5);
    EXPECT_EQ(c.target, 9u);
    EXPECT_EQ(c.Number(), 3);
    EXPECT_EQ(c.value, 0u);
    // Cut inside the value: only the bytes present count.
    auto full = Record("24", 0x0A0B0C0D);
    // The value's bytes are 0D 0C 0B 0A at offsets 20 to 23. A length of 22 leaves 0D 0C, which is
    // 0x0C0D.
    EXPECT_EQ(CameraCommand::Parse(full.data(), 22).value, 0x0C0Du);
    // A null pointer, a negative length and a zero length all read as an empty record.
    EXPECT_EQ(CameraCommand::Parse(nullptr, 24).Number(), 0);
    EXPECT_EQ(CameraCommand::Parse(full.data(), -1).Number(), 0);
    EXPECT_EQ(CameraCommand::Parse(full.data(), 0).target, 0u);
    // Longer than 24 bytes: the rest is not read.
    uint8_t longer[40];
    std::memset(longer, '7', sizeof longer);
    std::memcpy(longer, full.data(), full.size());
    EXPECT_EQ(CameraCommand::Parse(longer, 40).value, 0x0A0B0C0Du);
    // A number field with no terminator ends at the field's end, not in the value.
    uint8_t unterminated[24] = {};
    // The digits fill offsets 4 to 19, and the '5' at offset 20 is the value's first byte. Reading
    // on past the field would make the text 17 characters long.
    std::memset(unterminated + 4, '1', 16);
    unterminated[20] = '5';
    c = CameraCommand::Parse(unterminated, 24);
    EXPECT_EQ(c.numberText, std::string(16, '1'));
    EXPECT_EQ(c.Number(), CameraCommand::kMaxNumber + 1);
}

TEST_F(CameraCommandTest, EveryCommandNumberReachesItsOperation) {
    const struct {
        const char* number;
        uint32_t value;
        const char* call;  // nullptr: nothing is called
        // clang-format off
    } cases[] = {
        {"1", 0, "TiltUpStart()"},   {"2", 0, "TiltUpStop()"},   {"3", 0, "TiltDownStart()"},
        {"4", 0, "TiltDownStop()"},  {"5", 0, "PanLeftStart()"}, {"6", 0, "PanLeftStop()"},
        {"7", 0, "PanRightStart()"}, {"8", 0, "PanRightStop()"}, {"9", 0, "AuxCommand(1)"},
        {"10", 0, "AuxCommand(0)"},  {"11", 0, "IrisStart(1)"},  {"12", 0, "IrisStop(1)"},
        {"13", 0, "IrisStart(0)"},   {"14", 0, "IrisStop(0)"},   {"15", 0, "FocusStart(1)"},
        {"16", 0, "FocusStop(1)"},   {"17", 0, "FocusStart(0)"}, {"18", 0, "FocusStop(0)"},
        {"19", 0, "ZoomStart(1)"},   {"20", 0, "ZoomStop(1)"},   {"21", 0, "ZoomStart(0)"},
        {"22", 0, "ZoomStop(0)"},    {"23", 5, "SavePreset(5)"}, {"24", 12, "RecallPreset(12)"},
        {"0", 0, nullptr},           {"25", 0, nullptr},         {"99", 0, nullptr},
        {"257", 0, nullptr},         {"abc", 0, nullptr},        {"", 0, nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        camera_.Clear();
        Run(c.number, c.value);
        std::vector<std::string> expected;
        if (c.call) expected.push_back(c.call);
        // Comparing the whole list also catches an additional call or one made for a number
        // without an operation.
        EXPECT_EQ(camera_.Calls(), expected) << "command " << c.number;
        // The number is remembered even when nothing belongs to it: 99 stays 99, and "abc" is kept
        // as 0.
        EXPECT_EQ(exec_->LastCommand(), CameraCommand::ParseNumber(c.number));
    }
    EXPECT_FALSE(exec_->Repeating());  // "PELCO-D" never repeats
}

TEST_F(CameraCommandTest, NothingBeforeTheSettingsWindowExists) {
    Run("5");
    camera_.Clear();
    // From here both commands are dropped before they are recorded, so the last command is still
    // the 5 sent while the window existed.
    windowExists_ = false;
    Run("3");
    Run("23", 5);
    EXPECT_TRUE(camera_.Calls().empty());
    EXPECT_EQ(exec_->LastCommand(), 5);
}

TEST_F(CameraCommandTest, SerialProtocolMovesOnceWithoutRepeating) {
    Run("3");
    EXPECT_EQ(camera_.Calls(), std::vector<std::string>{"TiltDownStart()"});
    EXPECT_FALSE(exec_->Repeating());
    // Gives a worker that should not exist both the clock time and the real time to show itself.
    clock_.Advance(2000);
    LetWorkerLook();
    EXPECT_EQ(camera_.Count("TiltDownStart()"), 1u);
}

TEST_F(CameraCommandTest, UsbCameraRepeatsAHeldMoveEveryPeriodUntilItsStop) {
    SetProtocol("C-WAM");
    Run("3");
    EXPECT_EQ(camera_.Count("TiltDownStart()"), 1u);
    EXPECT_TRUE(exec_->Repeating());
    for (size_t n = 2; n <= 4; ++n) {
        // One millisecond short of the period must leave the count at n - 1; the last millisecond
        // brings call n. Three rounds after the first call make the four starts in the list below.
        clock_.Advance(CameraCommandExecutor::kRepeatPeriodMs - 1);
        LetWorkerLook();
        EXPECT_EQ(camera_.Count("TiltDownStart()"), n - 1) << "a repeat came before its period";
        clock_.Advance(1);
        EXPECT_EQ(camera_.WaitFor("TiltDownStart()", n), n);
    }
    // The stop goes out at once and the worker ends without the clock moving.
    Run("4");
    EXPECT_TRUE(WorkerEnds());
    // Five more periods after the worker has ended must add no call, so the stop stays the last
    // entry.
    clock_.Advance(5 * CameraCommandExecutor::kRepeatPeriodMs);
    LetWorkerLook();
    EXPECT_EQ(camera_.Calls(),
              (std::vector<std::string>{"TiltDownStart()", "TiltDownStart()", "TiltDownStart()",
                                        "TiltDownStart()", "TiltDownStop()"}));
}

TEST_F(CameraCommandTest, OneWorkerFollowsTheLatestCommand) {
    SetProtocol("C-WAM");
    Run("5");
    Run("7");  // a second held move: still one worker, repeating the latest move once per period
    clock_.Advance(CameraCommandExecutor::kRepeatPeriodMs);
    EXPECT_EQ(camera_.WaitFor("PanRightStart()", 2), 2u);
    // WaitFor returns as soon as the second call is there. This pause lets a surplus repeat, such
    // as one from a second worker, show up before the counts are checked.
    LetWorkerLook();
    EXPECT_EQ(camera_.Count("PanRightStart()"), 2u);
    EXPECT_EQ(camera_.Count("PanLeftStart()"), 1u);

    // A zoom meanwhile leaves the worker idling; an unknown number does not alias a move.
    for (const char* idle : {"19", "257"}) {
        Run(idle);
        clock_.Advance(2 * CameraCommandExecutor::kRepeatPeriodMs);
        LetWorkerLook();
        EXPECT_EQ(camera_.Count("PanRightStart()"), 2u) << idle;
        // 257 is 1 modulo 256, and 1 is the tilt-up command, so a number narrowed to one byte
        // would show here.
        EXPECT_EQ(camera_.Count("TiltUpStart()"), 0u) << idle;
        EXPECT_TRUE(exec_->Repeating()) << idle;
    }
    Run("10");  // aux off ends it too
    EXPECT_TRUE(WorkerEnds());

    // A move after the end starts a worker again.
    Run("1");
    EXPECT_TRUE(exec_->Repeating());
    clock_.Advance(CameraCommandExecutor::kRepeatPeriodMs);
    EXPECT_EQ(camera_.WaitFor("TiltUpStart()", 2), 2u);
}

TEST_F(CameraCommandTest, WorkerEndsWhenTheProtocolChanges) {
    SetProtocol("C-WAM");
    Run("1");
    SetProtocol("PELCO-D");
    // A full period passes, so a repeat would be due; the worker has to end instead of sending it.
    clock_.Advance(CameraCommandExecutor::kRepeatPeriodMs);
    EXPECT_TRUE(WorkerEnds());
    EXPECT_EQ(camera_.Count("TiltUpStart()"), 1u);
}

TEST_F(CameraCommandTest, StopEndsTheWorkerAtOnceAndDetachesTheCamera) {
    SetProtocol("C-WAM");
    Run("7");
    ASSERT_TRUE(exec_->Repeating());
    exec_->Stop();  // the clock has not moved: the worker is mid-wait
    EXPECT_FALSE(exec_->Repeating());
    clock_.Advance(5 * CameraCommandExecutor::kRepeatPeriodMs);
    // After Stop neither command reaches the camera, and the move starts no new worker: the list
    // still holds only the call made before.
    Run("8");
    Run("7");
    EXPECT_EQ(camera_.Calls(), std::vector<std::string>{"PanRightStart()"});
    EXPECT_FALSE(exec_->Repeating());
    exec_->Stop();  // a second stop (the destructor's) is harmless
}

// Two threads send commands while a third moves the clock by a full period about every
// millisecond, so that the worker's repeats mix with the commands. The delay in the fake camera's
// calls makes an overlap more likely to be noticed.
TEST_F(CameraCommandTest, CameraCallsNeverOverlap) {
    SetProtocol("C-WAM");
    camera_.callDelayUs = 200;
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done) {
            clock_.Advance(CameraCommandExecutor::kRepeatPeriodMs);
            std::this_thread::sleep_for(1ms);
        }
    });
    // Each pair is a held move and then a zoom start, which leaves the worker idling. Neither
    // thread sends a stop, so a worker may still be alive after the joins, and the Stop at the end
    // has to finish it.
    auto hammer = [&](const char* a, const char* b) {
        for (int i = 0; i < 100; ++i) {
            Run(a);
            Run(b);
        }
    };
    std::thread ui(hammer, "3", "19");
    std::thread parser(hammer, "5", "21");
    ui.join();
    parser.join();
    // Set only after both senders have finished, so that the clock keeps moving for as long as
    // commands arrive.
    done = true;
    ticker.join();
    EXPECT_FALSE(camera_.overlapped.load());
    exec_->Stop();
    EXPECT_FALSE(exec_->Repeating());
}

TEST_F(CameraCommandTest, ShortRecordsAreReadSafely) {
    const uint8_t fiveBytes[5] = {1, 0, 0, 0, '3'};
    EXPECT_EQ(exec_->ExecuteCameraCommand(fiveBytes, 5), 0);
    const uint8_t preset[21] = {1, 0, 0, 0, '2', '3'};  // cut before the value: preset 0
    EXPECT_EQ(exec_->ExecuteCameraCommand(preset, 21), 0);
    // Four bytes hold just the target, so the number is empty, reads as 0 and calls nothing. The
    // null record ends the same way, which leaves the two calls listed below.
    EXPECT_EQ(exec_->ExecuteCameraCommand(fiveBytes, 4), 0);
    EXPECT_EQ(exec_->ExecuteCameraCommand(nullptr, 24), 0);
    EXPECT_EQ(camera_.Calls(), (std::vector<std::string>{"TiltDownStart()", "SavePreset(0)"}));
}

}  // namespace
