/*
 * Each overridden operation goes through Note, which checks for a call still in progress, waits if
 * a delay is set, stores the text and wakes waiting threads. Tests read the record through Calls,
 * Count and WaitFor while other threads may still be calling. One mutex guards the record, while
 * the overlap flag, the delay and the in-call counter are atomics used outside it.
 */
#pragma once
// A camera object for tests: records every call as text ("TiltUpStart()", "ZoomStart(1)") and notes
// calls that overlap. Every operation answers false, as a camera without a protocol does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tiltrak/ISerialPort.h"

class FakeCamera final : public ISerialPort {
public:
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> g(m_);
        return calls_;
    }
    // The whole text must match. Some operations drop their argument and record a bare name, so
    // SetComPort(3) counts under "SetComPort", but SavePreset(3) under "SavePreset(3)".
    size_t Count(const std::string& call) {
        std::lock_guard<std::mutex> g(m_);
        return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), call));
    }
    // Waits (in real time, bounded) until call has been made n times; the count it ended with.
    size_t WaitFor(const std::string& call, size_t n) {
        std::unique_lock<std::mutex> l(m_);
        // Reads the record without locking, because l holds the mutex whenever this runs.
        auto have = [&] { return static_cast<size_t>(std::count(calls_.begin(), calls_.end(), call)); };
        // After five seconds the wait gives up and the smaller count is returned, so the caller
        // has to compare the result with n.
        cv_.wait_for(l, std::chrono::seconds(5), [&] { return have() >= n; });
        return have();
    }
    // Empties the record only; overlapped keeps its value.
    void Clear() {
        std::lock_guard<std::mutex> g(m_);
        calls_.clear();
    }
    // Once set it stays true until a test resets it.
    std::atomic<bool> overlapped{false};
    // Microseconds each call spends inside Note; a longer stay makes calls from different threads
    // more likely to meet.
    std::atomic<int> callDelayUs{0};

    bool Release() override { return Note("Release()"); }
    bool SetComPort(int) override { return Note("SetComPort"); }
    bool SetConfigDir(const char*) override { return Note("SetConfigDir"); }
    bool ListProtocols(char (*)[kNameSize], int*) override { return Note("ListProtocols"); }
    bool SelectProtocol(const char*) override { return Note("SelectProtocol"); }
    bool SetBaudRate(int) override { return Note("SetBaudRate"); }
    bool GetBaudRate(int*) override { return Note("GetBaudRate"); }
    bool GetDevices(char (*)[kNameSize], int*) override { return Note("GetDevices"); }
    bool SetAddress(int) override { return Note("SetAddress"); }
    bool PanLeftStart() override { return Note("PanLeftStart()"); }
    bool PanLeftStop() override { return Note("PanLeftStop()"); }
    bool PanRightStart() override { return Note("PanRightStart()"); }
    bool PanRightStop() override { return Note("PanRightStop()"); }
    bool TiltUpStart() override { return Note("TiltUpStart()"); }
    bool TiltUpStop() override { return Note("TiltUpStop()"); }
    bool TiltDownStart() override { return Note("TiltDownStart()"); }
    bool TiltDownStop() override { return Note("TiltDownStop()"); }
    bool SavePreset(int n) override { return Note("SavePreset", n); }
    bool RecallPreset(int n) override { return Note("RecallPreset", n); }
    bool AuxCommand(int on) override { return Note("AuxCommand", on); }
    bool FocusStart(int d) override { return Note("FocusStart", d); }
    bool FocusStop(int d) override { return Note("FocusStop", d); }
    bool IrisStart(int d) override { return Note("IrisStart", d); }
    bool IrisStop(int d) override { return Note("IrisStop", d); }
    bool ZoomStart(int d) override { return Note("ZoomStart", d); }
    bool ZoomStop(int d) override { return Note("ZoomStop", d); }
    bool AuxSwitch1(int) override { return Note("AuxSwitch1"); }
    bool AuxSwitch2(int) override { return Note("AuxSwitch2"); }
    bool AuxSwitch3(int) override { return Note("AuxSwitch3"); }

private:
    bool Note(const std::string& name, int arg) { return Note(name + "(" + std::to_string(arg) + ")"); }
    bool Note(std::string call) {
        // fetch_add returns the value before the increment: the first caller gets 0, and a second
        // one entering before the first leaves gets 1 and sets the flag.
        if (inCall_.fetch_add(1) != 0) overlapped = true;
        // Sleeping before the mutex is taken keeps the delay from blocking threads that read the
        // record.
        if (callDelayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(callDelayUs.load()));
        {
            // Overlapping calls are recorded in the order they get this lock, which may differ
            // from the order they entered. The block ends before the notify, so a woken waiter can
            // take the mutex.
            std::lock_guard<std::mutex> g(m_);
            calls_.push_back(std::move(call));
        }
        cv_.notify_all();
        inCall_.fetch_sub(1);
        return false;  // the answers are not looked at
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> calls_;
    std::atomic<int> inCall_{0};
};
