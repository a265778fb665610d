#pragma once
// Carries out camera commands on the camera object, and keeps a held move of the USB camera ("C-WAM",
// one step per move command) going by repeating it every 500 ms on one worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "sys/Clock.h"
#include "sys/Sync.h"
#include "sys/Thread.h"
#include "tiltrak/ISerialPort.h"

struct CameraCommand;

class CameraCommandExecutor {
public:
    static constexpr const char* kUsbProtocol = "C-WAM";
    static constexpr uint32_t kRepeatPeriodMs = 500;
    // The longest real wait between two looks at the clock (it may be moved by someone else).
    static constexpr uint32_t kClockPollMs = 20;

    struct Links {
        // The camera object (not owned); null carries nothing out.
        ISerialPort* camera = nullptr;
        // True once the camera-control settings dialog has its window; until then commands are ignored.
        std::function<bool()> settingsWindowExists;
        // The configured protocol name ("decoder_protocol:"), a copy; SetProtocolName changes it.
        std::string protocolName;
        plat::Clock* clock = nullptr;  // the steady clock when null
    };

    explicit CameraCommandExecutor(Links links);
    // Stops as Stop does.
    ~CameraCommandExecutor();
    CameraCommandExecutor(const CameraCommandExecutor&) = delete;
    CameraCommandExecutor& operator=(const CameraCommandExecutor&) = delete;

    // Carries out one camera command record (at most 24 bytes of it are read). Always 0. Safe from any
    // thread; calls of the camera object never overlap.
    int ExecuteCameraCommand(const void* record, int length);
    // The same for a command already read from its record.
    void Execute(const CameraCommand& command);

    // The protocol chosen in the settings (any thread; the executor and its worker read their own copy).
    void SetProtocolName(std::string name);

    // Ends the repeat worker, waits for a camera call in progress, and detaches the camera object: no
    // command is carried out afterwards. The owner calls it before the camera object is released.
    void Stop();

    // The command number last taken (0 before any).
    int LastCommand() const { return lastCommand_.load(); }
    // True while the repeat worker runs.
    bool Repeating();

private:
    static bool IsMoveStart(int command);
    static bool EndsRepeat(int command);
    bool UsbProtocol() const;
    void StartRepeat();
    void RepeatLoop();
    bool RepeatShouldEnd();  // called with control_ held
    void Carry(int command, uint32_t value);

    Links links_;
    plat::Clock& clock_;

    std::mutex cameraLock_;  // serialises every call of the camera object; guards links_.camera

    mutable std::mutex protocolLock_;  // guards links_.protocolName

    std::mutex stopLock_;  // one Stop at a time
    std::mutex control_;   // guards the worker's start, end and the flags below
    bool stopped_ = false;
    bool repeating_ = false;
    plat::Thread worker_;

    plat::Event wake_{false, false};
    std::atomic<int> lastCommand_{0};
    std::atomic<uint32_t> lastMoveMs_{
        0};  // clock time of the last move sent; the next repeat is due a period later
};
