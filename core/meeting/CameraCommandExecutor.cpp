/*
 * Commands enter through Execute on the caller's thread, which records the number and, for a move
 * start under the USB protocol, starts a worker that sends the move again each period until a stop
 * or another protocol ends it. Both threads reach the camera through Carry under cameraLock_. The
 * worker learns of new commands from two atomics, which Execute stores before it takes that lock.
 * control_ guards the worker's start and end, and Stop shuts everything down in a fixed order.
 */
#include "meeting/CameraCommandExecutor.h"

#include <algorithm>

#include "meeting/CameraCommand.h"

CameraCommandExecutor::CameraCommandExecutor(Links links)
    : links_(std::move(links)), clock_(links_.clock ? *links_.clock : plat::SteadyClock::Instance()) {}

CameraCommandExecutor::~CameraCommandExecutor() {
    Stop();
}

bool CameraCommandExecutor::IsMoveStart(int command) {
    return command == 1 || command == 3 || command == 5 || command == 7;
}

// Any of these ends the repeat, whichever move is held: after 1 (tilt up), 8 ends it just as 2
// does.
bool CameraCommandExecutor::EndsRepeat(int command) {
    return command == 2 || command == 4 || command == 6 || command == 8 || command == 10;
}

bool CameraCommandExecutor::UsbProtocol() const {
    std::lock_guard<std::mutex> g(protocolLock_);
    return links_.protocolName == kUsbProtocol;
}

void CameraCommandExecutor::SetProtocolName(std::string name) {
    std::lock_guard<std::mutex> g(protocolLock_);
    links_.protocolName = std::move(name);
}

int CameraCommandExecutor::ExecuteCameraCommand(const void* record, int length) {
    Execute(CameraCommand::Parse(record, length));
    return 0;
}

void CameraCommandExecutor::Execute(const CameraCommand& c) {
    const int command = c.Number();
    // A command ignored here leaves lastCommand_ as it was, so a running repeat goes on.
    if (!links_.settingsWindowExists || !links_.settingsWindowExists()) return;
    {
        std::lock_guard<std::mutex> g(control_);
        if (stopped_) return;
    }
    lastCommand_.store(command);
    wake_.Set();  // the worker looks at the new command at once (a stop ends it without waiting)
    if (IsMoveStart(command)) {
        // Stamped before StartRepeat, so that a new worker first waits a full period: a move at
        // 1,000 ms is repeated at 1,500, not at once.
        lastMoveMs_.store(clock_.NowMs());
        if (UsbProtocol()) StartRepeat();
    }
    std::lock_guard<std::mutex> g(cameraLock_);
    Carry(command, c.value);
}

// Called with cameraLock_ held. Only 23 and 24 use value; numbers outside 1 to 24, such as 0 for a
// text without digits, do nothing.
void CameraCommandExecutor::Carry(int command, uint32_t value) {
    ISerialPort* cam = links_.camera;
    if (!cam) return;
    const int preset = static_cast<int>(value);
    // The camera's answers are not looked at.
    switch (command) {
        case 1:
            cam->TiltUpStart();
            break;
        case 2:
            cam->TiltUpStop();
            break;
        case 3:
            cam->TiltDownStart();
            break;
        case 4:
            cam->TiltDownStop();
            break;
        case 5:
            cam->PanLeftStart();
            break;
        case 6:
            cam->PanLeftStop();
            break;
        case 7:
            cam->PanRightStart();
            break;
        case 8:
            cam->PanRightStop();
            break;
        case 9:
            cam->AuxCommand(1);
            break;
        case 10:
            cam->AuxCommand(0);
            break;
        case 11:
            cam->IrisStart(1);
            break;
        case 12:
            cam->IrisStop(1);
            break;
        case 13:
            cam->IrisStart(0);
            break;
        case 14:
            cam->IrisStop(0);
            break;
        case 15:
            cam->FocusStart(1);
            break;
        case 16:
            cam->FocusStop(1);
            break;
        case 17:
            cam->FocusStart(0);
            break;
        case 18:
            cam->FocusStop(0);
            break;
        case 19:
            cam->ZoomStart(1);
            break;
        case 20:
            cam->ZoomStop(1);
            break;
        case 21:
            cam->ZoomStart(0);
            break;
        case 22:
            cam->ZoomStop(0);
            break;
        case 23:
            cam->SavePreset(preset);
            break;
        case 24:
            cam->RecallPreset(preset);
            break;
        default:
            break;
    }
}

void CameraCommandExecutor::StartRepeat() {
    std::lock_guard<std::mutex> g(control_);
    if (stopped_ || repeating_) return;
    // Joining with control_ held does not deadlock: the worker clears repeating_ under control_
    // and returns without taking it again.
    worker_.Join();  // the previous worker has decided to end; collect it
    repeating_ = true;
    worker_.Start("CameraRepeat", plat::ThreadPriority::Normal, [this] { RepeatLoop(); });
}

// Takes protocolLock_ inside control_; code nesting them the other way round could deadlock.
bool CameraCommandExecutor::RepeatShouldEnd() {
    return stopped_ || EndsRepeat(lastCommand_.load()) || !UsbProtocol();
}

void CameraCommandExecutor::RepeatLoop() {
    for (;;) {
        {
            // Decided under the lock that StartRepeat takes, so that a move arriving now is not lost.
            std::lock_guard<std::mutex> g(control_);
            if (RepeatShouldEnd()) {
                repeating_ = false;
                return;
            }
        }
        // The signed difference survives a wrap of the 32-bit clock: a move at 4,294,967,200 is
        // due at 404, and at 4,294,967,290 that leaves 410 ms.
        const auto left = static_cast<int32_t>(lastMoveMs_.load() + kRepeatPeriodMs - clock_.NowMs());
        if (left > 0) {
            wake_.Wait(std::min(static_cast<uint32_t>(left), kClockPollMs));
            continue;
        }
        std::lock_guard<std::mutex> g(cameraLock_);
        // Checked again under the camera lock, so that a repeat never follows the stop of its move.
        const int command = lastCommand_.load();
        const uint32_t now = clock_.NowMs();
        // A new move may have been stamped while this thread waited for cameraLock_; its period
        // then has to run out first.
        if (static_cast<int32_t>(now - lastMoveMs_.load()) < static_cast<int32_t>(kRepeatPeriodMs)) continue;
        if (IsMoveStart(command)) Carry(command, 0);
        // Any other command (zoom, iris, focus, aux on, unknown) leaves the worker idling a period.
        lastMoveMs_.store(now);
    }
}

bool CameraCommandExecutor::Repeating() {
    std::lock_guard<std::mutex> g(control_);
    return repeating_;
}

void CameraCommandExecutor::Stop() {
    std::lock_guard<std::mutex> stopping(stopLock_);
    {
        std::lock_guard<std::mutex> g(control_);
        // Set before the join, so that StartRepeat cannot start another worker after it.
        stopped_ = true;
    }
    wake_.Set();
    // Joined without control_, which the worker needs in order to see stopped_ and end.
    worker_.Join();
    std::lock_guard<std::mutex> g(cameraLock_);
    links_.camera = nullptr;
}
