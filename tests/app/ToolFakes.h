/*
 * These helpers let a test see both sides of the tool binding. RecordingSendPort answers queries
 * from public fields that a test sets beforehand and keeps copies of what is sent. FakeCallLog
 * passes a file name to the fake libraries through the environment and reads the file again for
 * each question, so it must exist before the first library call.
 */
#pragma once
// For tests of the tool binding: a send port over plain values that records what it sends, and the call
// record of the fake tool libraries.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolBinding.h"

struct SentBlock {
    uint32_t subType, user, meeting;
    std::string bytes;
};

class RecordingSendPort final : public ToolSendPort, public ToolCommandPort {
public:
    int SendMeetingData(uint32_t subType, uint32_t user, uint32_t meeting, uint32_t length,
                        const void* data) override {
        // The bytes are copied by length, so zeros inside a block survive and the caller may reuse
        // its buffer.
        sent.push_back({subType, user, meeting, std::string(static_cast<const char*>(data), length)});
        return sendResult;
    }
    uint32_t OwnUserId() const override { return ownUser; }
    uint32_t MeetingId() const override { return meeting; }
    uint32_t SavedUserId() const override { return savedUser; }
    uint32_t MainUserId() const override { return mainUser; }
    int32_t MeetingMode() const override { return mode; }
    int SendFloorCommand(const void* record, int length) override {
        // Only the latest floor command is kept, while sent and request1061 collect all of theirs.
        floor.assign(static_cast<const char*>(record), length);
        return 0;
    }
    int Send1061(uint32_t m, uint32_t u) override {
        request1061.push_back({m, u});
        return 0;
    }

    // Meeting 0 means none is entered, so a test must set one before meeting data can go out.
    uint32_t ownUser = 7, meeting = 0, savedUser = 7, mainUser = 0;
    int32_t mode = 0;
    // An unusual value, so a result passed through differs from the callbacks' own 0 and -1.
    int sendResult = 123;
    std::vector<SentBlock> sent;
    std::string floor;
    std::vector<std::pair<uint32_t, uint32_t>> request1061;
};

// $PARLEVO_FAKE_LOG pointed at a fresh file for the life of the object.
class FakeCallLog {
public:
    // Objects in one process share this path, so only one may be alive at a time.
    FakeCallLog()
        : path_(std::filesystem::temp_directory_path() /
                ("fake-tools-" + std::to_string(::getpid()) + ".log")) {
        std::filesystem::remove(path_);
        ::setenv("PARLEVO_FAKE_LOG", path_.c_str(), 1);
    }
    ~FakeCallLog() {
        ::unsetenv("PARLEVO_FAKE_LOG");
        std::filesystem::remove(path_);
    }
    // A file not yet written gives an empty list.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Has(const std::string& line) const {
        for (const auto& l : Lines())
            if (l == line) return true;
        return false;
    }
    bool HasPrefix(const std::string& prefix) const {
        // With start position 0, rfind can match only at the beginning of the line.
        for (const auto& l : Lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    std::filesystem::path path_;
};
