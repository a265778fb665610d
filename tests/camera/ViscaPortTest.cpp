#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CameraTestSupport.h"
#include "PtyPort.h"
#include "ViscaPort.h"
#include "sys/Clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The absolute-position frame as the VISCA command set lays it out: pan and tilt as four nibbles each.
Bytes Position(int address, int16_t pan, int16_t tilt) {
    Bytes b = {static_cast<uint8_t>(0x80 | address), 0x01, 0x06, 0x02, 0x18, 0x14};
    for (uint16_t v : {static_cast<uint16_t>(pan), static_cast<uint16_t>(tilt)})
        for (int shift = 12; shift >= 0; shift -= 4) b.push_back(static_cast<uint8_t>((v >> shift) & 0xF));
    b.push_back(0xFF);
    return b;
}

class ViscaPortTest : public ::testing::Test {
protected:
    void Make(const std::string& ini = "") {
        WriteIni(ini);
        port_.reset(new CViscaPort(IniPath(), clock_));
        WaitRounds(1);  // the first, idle round has run: the schedule is now fixed on the manual clock
    }
    // Waits (in real time, bounded) for the stepping thread to finish its n-th round.
    void WaitRounds(uint64_t n) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (port_->StepRounds() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_GE(port_->StepRounds(), n);
    }
    // Moves the clock by ms and lets the stepping thread run the rounds that fall due.
    void Advance(uint32_t ms, uint64_t rounds) {
        uint64_t before = port_->StepRounds();
        clock_.Advance(ms);
        port_->WakeStepper();
        WaitRounds(before + rounds);
    }
    Bytes NextFrame(size_t size = 15) { return pty_.Read(size); }

    PtyPort pty_;
    plat::ManualClock clock_;
    Owned<CViscaPort> port_;
};

TEST_F(ViscaPortTest, LensBacklightAndPowerFramesCarryTheAddress) {
    Make("[EVI-D100]\nAddress=2\n");
    struct Case {
        bool (*op)(CViscaPort&);
        const char* bytes;
        // clang-format off
    } cases[] = {
        {[](CViscaPort& p) { return p.FocusStart(1); }, "82 01 04 08 02 FF"},
        {[](CViscaPort& p) { return p.FocusStart(0); }, "82 01 04 08 03 FF"},
        {[](CViscaPort& p) { return p.FocusStop(0); }, "82 01 04 08 00 FF"},
        {[](CViscaPort& p) { return p.IrisStart(1); }, "82 01 04 0B 02 FF"},
        {[](CViscaPort& p) { return p.IrisStart(5); }, "82 01 04 0B 03 FF"},
        {[](CViscaPort& p) { return p.ZoomStart(1); }, "82 01 04 07 02 FF"},
        {[](CViscaPort& p) { return p.ZoomStart(0); }, "82 01 04 07 03 FF"},
        {[](CViscaPort& p) { return p.ZoomStop(1); }, "82 01 04 07 00 FF"},
        {[](CViscaPort& p) { return p.AuxSwitch2(1); }, "82 01 04 33 02 FF"},
        {[](CViscaPort& p) { return p.AuxSwitch2(0); }, "82 01 04 33 03 FF"},
        {[](CViscaPort& p) { return p.AuxSwitch3(1); }, "82 01 04 00 02 FF"},
        {[](CViscaPort& p) { return p.AuxSwitch3(0); }, "82 01 04 00 03 FF"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_TRUE(c.op(*port_));
        EXPECT_EQ(NextFrame(6), Hex(c.bytes));
    }
    EXPECT_TRUE(port_->IrisStop(1));
    EXPECT_FALSE(port_->AuxCommand(1));
    EXPECT_FALSE(port_->AuxSwitch1(1));
    int count = 0;
    EXPECT_FALSE(port_->GetDevices(nullptr, &count));
    ASSERT_TRUE(port_->ZoomStop(0));  // nothing went out in between
    EXPECT_EQ(NextFrame(6), Hex("82 01 04 07 00 FF"));
}

TEST_F(ViscaPortTest, HeldMovesStepEightUnitsPerRoundUpToTheLimits) {
    Make();
    ASSERT_TRUE(port_->PanLeftStart());
    Advance(100, 1);  // the idle round's wait ends; the first move round sends pan -8
    Bytes first = NextFrame();
    EXPECT_EQ(first, Hex("81 01 06 02 18 14 0F 0F 0F 08 00 00 00 00 FF"));
    EXPECT_EQ(first, Position(1, -8, 0));

    // Ten seconds of a held right move: 8 units per 50 ms up to 1440, then the same position each round.
    ASSERT_TRUE(port_->PanRightStart());
    int16_t pan = -8;
    for (int round = 0; round < 200; ++round) {
        Advance(50, 1);
        if (pan <= 1440 - 8) pan = static_cast<int16_t>(pan + 8);
        ASSERT_EQ(NextFrame(), Position(1, pan, 0)) << "round " << round;
    }
    EXPECT_EQ(pan, 1440);
    EXPECT_EQ(port_->Pan(), 1440);

    // Tilt stops at 360 and -360.
    ASSERT_TRUE(port_->TiltUpStart());
    for (int round = 0; round < 50; ++round) {
        Advance(50, 1);
        ASSERT_EQ(NextFrame().size(), 15u);
    }
    EXPECT_EQ(port_->Tilt(), 360);
    ASSERT_TRUE(port_->TiltDownStart());
    for (int round = 0; round < 100; ++round) {
        Advance(50, 1);
        ASSERT_EQ(NextFrame().size(), 15u);
    }
    EXPECT_EQ(port_->Tilt(), -360);
    EXPECT_EQ(port_->Pan(), 1440);
}

TEST_F(ViscaPortTest, StopsIdleTheThreadAndTheNextStartMovesAgain) {
    Make();
    ASSERT_TRUE(port_->TiltUpStart());
    Advance(100, 1);
    EXPECT_EQ(NextFrame(), Position(1, 0, 8));
    ASSERT_TRUE(port_->PanRightStop());  // any stop call ends the move
    Advance(50, 1);                      // the round that was due: idle now
    for (int i = 0; i < 5; ++i) Advance(100, 1);
    // A zoom frame in the middle of a held move is the plain frame, and nothing was sent while idle.
    ASSERT_TRUE(port_->ZoomStart(1));
    EXPECT_EQ(NextFrame(6), Hex("81 01 04 07 02 FF"));
    ASSERT_TRUE(port_->TiltDownStart());
    Advance(100, 1);
    EXPECT_EQ(NextFrame(), Position(1, 0, 0));
    ASSERT_TRUE(port_->ZoomStart(0));
    EXPECT_EQ(NextFrame(6), Hex("81 01 04 07 03 FF"));
}

TEST_F(ViscaPortTest, PresetValuesAreReadAsTwoHexNumbersOfUpToFourDigits) {
    Make("[EVI-D100]\nAddress=1\nPos1=10 20\nPos2=12345\nPos3=7\nPos4=a 1\n");
    ASSERT_TRUE(port_->RecallPreset(1));  // short numbers, apart
    EXPECT_EQ(NextFrame(), Position(1, 0x10, 0x20));
    ASSERT_TRUE(port_->RecallPreset(2));  // four digits, then the rest
    EXPECT_EQ(NextFrame(), Position(1, 0x1234, 5));
    EXPECT_FALSE(port_->RecallPreset(3));  // only one number
    ASSERT_TRUE(port_->RecallPreset(4));
    EXPECT_EQ(NextFrame(), Position(1, 10, 1));
}

TEST_F(ViscaPortTest, PresetsRoundTripThroughProtocolIni) {
    Make("[EVI-D100]\nAddress=1\nPos1=00000000\nPos2=00100000\nPos4=zz\n");
    EXPECT_FALSE(port_->SavePreset(0));
    EXPECT_FALSE(port_->SavePreset(13));
    EXPECT_FALSE(port_->SavePreset(3));  // no key for preset 3: never created
    EXPECT_FALSE(port_->RecallPreset(3));
    EXPECT_FALSE(port_->RecallPreset(4));  // not a position
    const std::string before = ReadIni();
    EXPECT_EQ(before, "[EVI-D100]\nAddress=1\nPos1=00000000\nPos2=00100000\nPos4=zz\n");

    // Recall preset 2 (pan 16, tilt 0): sent and kept, so a move continues from there.
    ASSERT_TRUE(port_->RecallPreset(2));
    EXPECT_EQ(NextFrame(), Position(1, 16, 0));
    ASSERT_TRUE(port_->PanRightStart());
    Advance(100, 1);
    EXPECT_EQ(NextFrame(), Position(1, 24, 0));
    ASSERT_TRUE(port_->TiltDownStart());
    Advance(50, 1);
    EXPECT_EQ(NextFrame(), Position(1, 24, -8));
    ASSERT_TRUE(port_->SavePreset(1));
    EXPECT_EQ(ReadIni(), "[EVI-D100]\nAddress=1\nPos1=0018FFF8\nPos2=00100000\nPos4=zz\n");

    // A recall during a held move ends the move.
    ASSERT_TRUE(port_->RecallPreset(2));
    EXPECT_EQ(NextFrame(), Position(1, 16, 0));
    Advance(50, 1);
    Advance(100, 1);
    port_.reset();
    Make(ReadIni());  // a new object starts at 0 and recalls what was saved
    EXPECT_EQ(port_->Pan(), 0);
    ASSERT_TRUE(port_->RecallPreset(1));
    EXPECT_EQ(NextFrame(), Position(1, 24, -8));
}

TEST_F(ViscaPortTest, SetAddressOneToSevenWhereTheKeyExists) {
    Make("[EVI-D100]\nAddress=1\n");
    EXPECT_FALSE(port_->SetAddress(8));
    EXPECT_FALSE(port_->SetAddress(0));
    ASSERT_TRUE(port_->SetAddress(3));
    EXPECT_EQ(NextFrame(4), Hex("88 30 03 FF"));
    EXPECT_EQ(ReadIni(), "[EVI-D100]\nAddress=3\n");
    ASSERT_TRUE(port_->FocusStop(0));
    EXPECT_EQ(NextFrame(6), Hex("83 01 04 08 00 FF"));

    port_.reset();
    Make("[EVI-D100]\nPos1=00000000\n");
    EXPECT_FALSE(port_->SetAddress(3));  // no "Address" key: the address stays 1
    ASSERT_TRUE(port_->FocusStop(0));
    EXPECT_EQ(NextFrame(6), Hex("81 01 04 08 00 FF"));
}

TEST_F(ViscaPortTest, FailedSendsEndTheMoveWithoutEndingTheThread) {
    Make("[EVI-D100]\nAddress=x\n");  // not a hexadecimal digit: every addressed frame fails
    EXPECT_FALSE(port_->ZoomStart(1));
    ASSERT_TRUE(port_->PanLeftStart());
    Advance(100, 1);
    Advance(50, 1);
    EXPECT_EQ(port_->Pan(), -8);  // stepped once, the send failed, the move ended
    ASSERT_TRUE(port_->PanLeftStart());
    Advance(100, 1);
    EXPECT_EQ(port_->Pan(), -16);

    port_.reset();
    ::setenv("PARLEVO_COM5", "/nonexistent/tty", 1);
    Make();
    port_->SetComPort(5);
    EXPECT_FALSE(port_->FocusStart(1));
    ASSERT_TRUE(port_->TiltUpStart());
    Advance(100, 1);
    Advance(50, 1);
    EXPECT_EQ(port_->Tilt(), 8);
    ::unsetenv("PARLEVO_COM5");
}

TEST_F(ViscaPortTest, ReleaseEndsTheSteppingThreadAtOnce) {
    Make();
    ASSERT_TRUE(port_->PanRightStart());
    Advance(100, 1);
    EXPECT_EQ(NextFrame(), Position(1, 8, 0));
    // The thread waits for a clock that never moves again: only Release can end it.
    port_.reset();
    EXPECT_TRUE(pty_.Read(1, 0).empty());

    // With the real clock as well, during a held move.
    WriteIni("");
    CViscaPort* real = new CViscaPort(IniPath());
    ASSERT_TRUE(real->PanLeftStart());
    ASSERT_EQ(pty_.Read(15), Position(1, -8, 0));
    EXPECT_TRUE(real->Release());
}

}  // namespace
