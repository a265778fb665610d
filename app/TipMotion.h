#pragma once
// The movement of a pop-up notice, apart from its window: it starts with only its top 20 pixels above
// the bottom of the screen, climbs 2 pixels a tick until it has arrived, stays for the stay time and then
// expires. Times are milliseconds of a clock the owner reads, so tests drive it by hand.
#include <cstdint>

class TipMotion {
public:
    enum class Step { kMoved, kArrived, kExpired };
    static constexpr uint32_t kDefaultStayMs = 5000;
    static constexpr uint32_t kSlideTickMs = 1;
    static constexpr int kPeek = 20;
    static constexpr int kClimb = 2;

    void SetStayTime(uint32_t ms) { stayMs_ = ms; }
    uint32_t StayTime() const { return stayMs_; }
    // The start position for a window of this size on this screen; nowMs spreads notices 10 to 19 pixels
    // from the right edge.
    void Start(int screenWidth, int screenHeight, int width, int height, uint32_t nowMs) {
        height_ = height;
        x_ = screenWidth - width - (10 + static_cast<int>(nowMs % 10));
        yLimit_ = screenHeight - kPeek;
        y_ = yLimit_;
        sliding_ = true;
    }
    // One timer tick. kMoved: the window moves to Y(); kArrived: the next tick comes after StayTime();
    // kExpired: the notice times out (its action's cancel runs) and ends.
    Step Tick(uint32_t nowMs) {
        if (!sliding_) return Step::kExpired;
        if (y_ + height_ + 18 + static_cast<int>(nowMs % 6) < yLimit_) {
            sliding_ = false;
            return Step::kArrived;
        }
        y_ -= kClimb;
        return Step::kMoved;
    }
    // The period of the timer in the current state.
    uint32_t Period() const { return sliding_ ? kSlideTickMs : stayMs_; }
    bool Sliding() const { return sliding_; }
    int X() const { return x_; }
    int Y() const { return y_; }

private:
    uint32_t stayMs_ = kDefaultStayMs;
    int x_ = 0;
    int y_ = 0;
    int yLimit_ = 0;
    int height_ = 0;
    bool sliding_ = true;
};
