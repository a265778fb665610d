#pragma once
// Process-wide values of the meeting: written by the meeting core and the meeting dialogs, read anywhere
// without a lock.
#include <atomic>
#include <cstdint>

// The user holding the main place of the current meeting; 0 = nobody.
extern std::atomic<uint32_t> MainUserId;
// The main-place user seen by the previous main-place change; 0 at start.
extern std::atomic<uint32_t> PreviousMainUserId;
// The meeting the user is in, as the UI and the tool glue see it; 0 = none.
extern std::atomic<uint32_t> CurrentMeetingId;
// The current meeting's mode (kMeetingModeChairControl, kMeetingModeAutoOpen, ...).
extern std::atomic<int32_t> MeetingMode;
// What the media paths do: live, replaying a record file, recording (kMediaMode...).
extern std::atomic<int32_t> MediaMode;

inline constexpr int32_t kMeetingModeChairControl = 2;
inline constexpr int32_t kMeetingModeAutoOpen = 3;

inline constexpr int32_t kMediaModeLive = 0;
inline constexpr int32_t kMediaModeReplay = 1;
// Set by the Exit command; no media path treats it as recording or replay.
inline constexpr int32_t kMediaModeExit = 2;
inline constexpr int32_t kMediaModeRecording = 3;
