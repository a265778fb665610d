#pragma once
// The reminder of an unanswered note: a beep once a minute, thirty times at most, none once answered.
class NoteReminder {
public:
    static constexpr int kCount = 30;
    static constexpr unsigned kPeriodMs = 60000;

    void SetReplied() { replied_ = true; }
    // One timer tick: true when it beeps. Running() turns false after the last beep or the first tick
    // after a reply; the owner then kills the timer.
    bool Tick() {
        if (!running_) return false;
        if (replied_) {
            running_ = false;
            return false;
        }
        if (--left_ <= 0) running_ = false;
        return true;
    }
    bool Running() const { return running_; }
    int Left() const { return left_; }

private:
    int left_ = kCount;
    bool replied_ = false;
    bool running_ = true;
};
