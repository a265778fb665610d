#pragma once
// The options of a new recording and the names of record files: the name proposed for a new
// recording, and the files of a split recording.
#include <cstdint>
#include <ctime>
#include <string>

// What the main window keeps of the recording it starts.
struct RecordOptions {
    std::string path;
    int32_t split = 0;  // several files
    int32_t minutesPerFile = 0;
};

// The main window's title, the local time as "(2005-05-01 12.00.00)" and ".rec", reduced to a plain file
// name: path separators and control characters become '_'.
std::string ProposedRecordName(const std::string& title, std::time_t when);
// The n-th file of a split recording: the record path followed by the decimal counter ("a.rec" -> "a.rec3").
std::string SplitRecordPath(const std::string& path, int32_t counter);
