/*
 * Defines the meeting's shared atomics, all starting at zero or live.
 */
#include "meeting/MeetingGlobals.h"

std::atomic<uint32_t> MainUserId{0};
std::atomic<uint32_t> PreviousMainUserId{0};
std::atomic<uint32_t> CurrentMeetingId{0};
std::atomic<int32_t> MeetingMode{0};
std::atomic<int32_t> MediaMode{kMediaModeLive};
