/*
 * Drives the camera by absolute position: start and stop calls only record a direction, and a
 * thread started in the constructor turns it into position steps and frames. Lens calls, address
 * changes and preset recalls send on the caller's thread instead. Both sides share the position,
 * direction, address and serial line under lock_, so their frames cannot interleave. Frames are
 * kept as hex text, whose digits are patched before the text is parsed into bytes. Release has to
 * stop and join the thread before the object is deleted.
 */
#include "ViscaPort.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "HexFrame.h"

namespace {
constexpr const char* kSection = "EVI-D100";
constexpr const char* kPositionFrame = "81 01 06 02 18 14 00 00 00 00 00 00 00 00 FF";
// Each byte takes three characters, so the low digit of byte n stands at 3n + 1: 19 for byte 6, 31
// for byte 10, and 7 for byte 2 of the address frame.
constexpr size_t kPanPos = 19;   // low digits of bytes 6 to 9
constexpr size_t kTiltPos = 31;  // low digits of bytes 10 to 13
constexpr const char* kAddressSetFrame = "88 30 00 FF";
constexpr size_t kAddressSetPos = 7;

// A preset value: pan, then tilt, each read as "%4x" reads it (blanks skipped, one to four hex digits),
// so "%.4X%.4X" reads back and so do shorter hand-written values such as "10 20".
bool ReadPreset(const std::string& text, int16_t& pan, int16_t& tilt) {
    unsigned p = 0, t = 0;
    if (std::sscanf(text.c_str(), "%4x%4x", &p, &t) != 2) return false;
    // The cast brings the sign back: "FFF80010" reads as pan -8 and tilt 16.
    pan = static_cast<int16_t>(p);
    tilt = static_cast<int16_t>(t);
    return true;
}
}  // namespace

CViscaPort::CViscaPort(const std::string& configPath, plat::Clock& clock)
    : ini_(configPath), line_(9600), clock_(clock) {
    address_ = ini_.ReadValue(kSection, "Address").substr(0, 3);
    if (address_.empty()) address_ = "1";
    // Set before the thread starts, or StepThread could see false and end at once.
    running_ = true;
    thread_.Start("visca-step", plat::ThreadPriority::Normal, [this] { StepThread(); });
}

CViscaPort::~CViscaPort() = default;

bool CViscaPort::Release() {
    {
        std::lock_guard lk(lock_);
        moving_ = false;
        running_ = false;
    }
    // Wakes the thread from its wait so that it sees running_ false without sitting out the round.
    // The join stays outside the lock because StepRound takes lock_ and would otherwise never
    // finish.
    wake_.Set();
    thread_.Join();
    delete this;
    return true;
}

bool CViscaPort::SetComPort(int port) {
    std::lock_guard lk(lock_);
    line_.SetPort(port);
    return true;
}

bool CViscaPort::SetBaudRate(int baud) {
    std::lock_guard lk(lock_);
    return line_.SetBaudRate(baud);
}

bool CViscaPort::GetBaudRate(int* baud) {
    if (!baud) return false;
    std::lock_guard lk(lock_);
    *baud = line_.BaudRate();
    return true;
}

bool CViscaPort::SetAddress(int address) {
    if (address < 1 || address > 7) return false;
    // The address is changed only where the file already holds one.
    if (!ini_.SectionExists(kSection) || !ini_.KeyExists(kSection, "Address")) return false;
    std::lock_guard lk(lock_);
    address_ = std::to_string(address);
    // The answer reports the send alone; the new address stays in use whatever the write returns.
    ini_.WriteKey(kSection, "Address", address_);
    std::string frame = kAddressSetFrame;
    PutFrameChar(frame, kAddressSetPos, address_[0]);
    return SendPlain(frame);
}

bool CViscaPort::Hold(Direction direction) {
    std::lock_guard lk(lock_);
    // One direction is held at a time: a new start replaces the last, and a stop ends a move on
    // either axis. The thread picks the change up at its next round, which may be up to an idle
    // round away.
    direction_ = direction;
    moving_ = direction != kNone;
    return true;
}

int16_t CViscaPort::Pan() {
    std::lock_guard lk(lock_);
    return pan_;
}

int16_t CViscaPort::Tilt() {
    std::lock_guard lk(lock_);
    return tilt_;
}

bool CViscaPort::StorePreset(int n) {
    if (n < 1 || n > 12) return false;
    std::string key = PresetKey(n);
    if (!ini_.SectionExists(kSection) || !ini_.KeyExists(kSection, key)) return false;
    char value[16];
    {
        std::lock_guard lk(lock_);
        // The casts keep a negative position to four digits: -8 prints as FFF8, where a plain int
        // would print FFFFFFF8 and break the preset format.
        std::snprintf(value, sizeof value, "%.4X%.4X", static_cast<uint16_t>(pan_),
                      static_cast<uint16_t>(tilt_));
    }
    ini_.WriteKey(kSection, key, value);
    return true;
}

bool CViscaPort::GoToPreset(int n) {
    if (n < 1 || n > 12) return false;
    std::string key = PresetKey(n);
    if (!ini_.SectionExists(kSection) || !ini_.KeyExists(kSection, key)) return false;
    std::string value = ini_.ReadValue(kSection, key);
    int16_t pan, tilt;
    if (!ReadPreset(value, pan, tilt)) return false;
    std::lock_guard lk(lock_);
    // Stored before sending, because SendAddressed takes the position from these fields; later
    // steps continue from here.
    pan_ = pan;
    tilt_ = tilt;
    bool sent = SendAddressed(kPositionFrame, true);
    direction_ = kNone;  // a move held now ends; the thread goes on polling
    return sent;
}

bool CViscaPort::SendLens(const char* text) {
    std::lock_guard lk(lock_);
    return SendAddressed(text, false);
}

bool CViscaPort::Run(CameraOp op, int arg) {
    // Only 1 selects the first frame of a pair; 0 and other values select the second.
    const bool one = arg == 1;
    switch (op) {
        case CameraOp::PanLeftStart:
            return Hold(kPanLeft);
        case CameraOp::PanRightStart:
            return Hold(kPanRight);
        case CameraOp::TiltUpStart:
            return Hold(kTiltUp);
        case CameraOp::TiltDownStart:
            return Hold(kTiltDown);
        case CameraOp::PanLeftStop:
        case CameraOp::PanRightStop:
        case CameraOp::TiltUpStop:
        case CameraOp::TiltDownStop:
            return Hold(kNone);
        case CameraOp::SavePreset:
            return StorePreset(arg);
        case CameraOp::RecallPreset:
            return GoToPreset(arg);
        case CameraOp::FocusStart:
            return SendLens(one ? "81 01 04 08 02 FF" : "81 01 04 08 03 FF");
        case CameraOp::FocusStop:
            return SendLens("81 01 04 08 00 FF");
        case CameraOp::IrisStart:
            return SendLens(one ? "81 01 04 0B 02 FF" : "81 01 04 0B 03 FF");
        case CameraOp::IrisStop:
            // No frame belongs to this stop, so it just succeeds.
            return true;
        case CameraOp::ZoomStart:
            return SendLens(one ? "81 01 04 07 02 FF" : "81 01 04 07 03 FF");
        case CameraOp::ZoomStop:
            return SendLens("81 01 04 07 00 FF");
        case CameraOp::AuxSwitch2:
            return SendLens(one ? "81 01 04 33 02 FF" : "81 01 04 33 03 FF");
        case CameraOp::AuxSwitch3:
            return SendLens(one ? "81 01 04 00 02 FF" : "81 01 04 00 03 FF");
        case CameraOp::AuxCommand:
        case CameraOp::AuxSwitch1:
            return false;
    }
    return false;
}

bool CViscaPort::SendAddressed(std::string text, bool withPosition) {
    // Character 1 is the low digit of the first byte: address 3 turns "81" into "83". Only the
    // first character of address_ is used.
    if (address_.empty() || !PutFrameChar(text, 1, address_[0])) return false;
    if (withPosition && (!PutFrameWord(text, kPanPos, static_cast<uint16_t>(pan_)) ||
                         !PutFrameWord(text, kTiltPos, static_cast<uint16_t>(tilt_))))
        return false;
    return SendPlain(text);
}

bool CViscaPort::SendPlain(const std::string& text) {
    std::vector<uint8_t> bytes;
    return ParseHexFrame(text, bytes) && line_.Send(bytes);
}

uint32_t CViscaPort::StepRound() {
    std::lock_guard lk(lock_);
    if (!moving_ || direction_ == kNone) return kIdleRoundMs;
    switch (direction_) {
        case kTiltUp:
            // A step is taken only if it starts and ends within the limits: tilt 352 goes up to
            // 360 and then stays. A recalled position outside the limits is not stepped in either
            // direction.
            if (tilt_ >= -kTiltLimit && tilt_ <= kTiltLimit - kStep) tilt_ += kStep;
            break;
        case kTiltDown:
            if (tilt_ >= -kTiltLimit + kStep && tilt_ <= kTiltLimit) tilt_ -= kStep;
            break;
        case kPanLeft:
            if (pan_ >= -kPanLimit + kStep && pan_ <= kPanLimit) pan_ -= kStep;
            break;
        case kPanRight:
            if (pan_ >= -kPanLimit && pan_ <= kPanLimit - kStep) pan_ += kStep;
            break;
        case kNone:
            break;
    }
    // The position goes out every round, also at a limit. A failed send ends the move; the thread goes
    // on idling, so the next start call moves the camera again.
    bool sent = false;
    try {
        sent = SendAddressed(kPositionFrame, true);
    } catch (...) {
        // The thread must not end the process: a send that throws counts as failed.
    }
    if (!sent) moving_ = false;
    return kMoveRoundMs;
}

void CViscaPort::StepThread() {
    // Rounds keep their phase on the clock; after a stall longer than a round (a blocked write) the
    // schedule starts again from now instead of sending a burst of catch-up frames.
    uint32_t due = clock_.NowMs();
    while (running_) {
        uint32_t wait = StepRound();
        ++rounds_;
        due += wait;
        // The signed difference stays right when the 32-bit clock wraps. With wait 50 and due
        // 1050, a clock at 1080 is 30 late and keeps the schedule, while 1120 is 70 late and
        // restarts it.
        if (static_cast<int32_t>(clock_.NowMs() - due) > static_cast<int32_t>(wait)) due = clock_.NowMs();
        for (;;) {
            if (!running_) return;
            int32_t left = static_cast<int32_t>(due - clock_.NowMs());
            if (left <= 0) break;
            // The event may end the wait early, so the loop checks running_ and the time left
            // again before the next round.
            wake_.Wait(static_cast<uint32_t>(left));
        }
    }
}
