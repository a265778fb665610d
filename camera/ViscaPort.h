#pragma once
// A VISCA camera (EVI-D100) on a serial line. Lens, backlight and power are fixed frames; pan and tilt are
// kept here and, while a move is held, a stepping thread changes them by 8 units every 50 ms and sends
// the absolute position. Presets are positions stored in "protocol.ini".
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "ProtocolBase.h"
#include "ProtocolIni.h"
#include "SerialLine.h"
#include "sys/Clock.h"
#include "sys/Sync.h"
#include "sys/Thread.h"

class CViscaPort final : public CProtocolBase {
public:
    enum Direction { kNone = 0, kTiltUp = 1, kTiltDown = 2, kPanLeft = 3, kPanRight = 4 };
    static constexpr int16_t kPanLimit = 1440;
    static constexpr int16_t kTiltLimit = 360;
    static constexpr int16_t kStep = 8;
    static constexpr uint32_t kMoveRoundMs = 50;
    static constexpr uint32_t kIdleRoundMs = 100;

    // The stepping thread paces itself on clock; a clock moved by hand needs WakeStepper after each move.
    explicit CViscaPort(const std::string& configPath, plat::Clock& clock = plat::SteadyClock::Instance());

    bool Release() override;
    bool SetComPort(int port) override;
    bool SetBaudRate(int baud) override;
    bool GetBaudRate(int* baud) override;
    bool SetAddress(int address) override;
    // Moves are held by the stepping thread; presets are stored positions; lens, backlight and power are
    // fixed frames. The auxiliary command and switch 1 answer false.
    bool Run(CameraOp op, int arg) override;

    // For tests: lets the stepping thread look at its clock again, and counts its finished rounds.
    void WakeStepper() { wake_.Set(); }
    uint64_t StepRounds() const { return rounds_.load(); }
    int16_t Pan();
    int16_t Tilt();

private:
    ~CViscaPort() override;
    bool Hold(Direction direction);
    bool StorePreset(int n);
    bool GoToPreset(int n);
    bool SendLens(const char* text);
    // Under lock_: writes the address (and for the position frame pan and tilt) into the text and sends.
    bool SendAddressed(std::string text, bool withPosition);
    bool SendPlain(const std::string& text);
    // One round of the stepping thread; how long to wait before the next.
    uint32_t StepRound();
    void StepThread();
    std::string PresetKey(int n) const { return "Pos" + std::to_string(n); }

    CProtocolIni ini_;
    CSerialLine line_;
    std::string address_;
    plat::Clock& clock_;
    plat::Thread thread_;
    plat::Event wake_{false, false};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> rounds_{0};
    std::mutex lock_;  // guards what follows and the port
    bool moving_ = false;
    Direction direction_ = kNone;
    int16_t pan_ = 0;
    int16_t tilt_ = 0;
};
