#pragma once
// Test support for the meeting state and the recorder: a fake video window, and record-file bytes built
// and read straight from the file layout (numbers typed in here, not taken from the recorder's headers),
// so that a misreading in the recorder is not shared by its tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "msg/MessageRegistry.h"
#include "ports/ParticipantVideoPort.h"

// A video window with a settable last-frame time; WM_CLOSE sent to it is noted in a shared log.
class FakeSmallVideo final : public ParticipantVideoPort {
public:
    FakeSmallVideo(uint32_t user, std::vector<uint32_t>* closeLog = nullptr, uint32_t lastFrame = 0)
        : lastFrame_(lastFrame), hwnd_(plat::ui::CreateDirectTarget()) {
        plat::ui::SetHandler(hwnd_, plat::ui::WM_CLOSE,
                             [user, closeLog](plat::ui::WPARAM w, plat::ui::LPARAM l) {
                                 EXPECT_EQ(w, 0u);
                                 EXPECT_EQ(l, 0);
                                 if (closeLog) closeLog->push_back(user);
                                 return plat::ui::LRESULT{0};
                             });
    }
    ~FakeSmallVideo() override { plat::ui::DestroyTarget(hwnd_); }
    plat::ui::Hwnd GetHwnd() const override { return hwnd_; }
    uint32_t GetLastFrameTime() const override { return lastFrame_; }

private:
    uint32_t lastFrame_;
    plat::ui::Hwnd hwnd_;
};

inline void AppendLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline uint32_t ReadLe32(std::string_view s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// File header: two zero words, audio count, video count.
inline std::string ExpectedFileHeader(uint32_t audio, uint32_t video) {
    std::string out(8, '\0');
    AppendLe32(out, audio);
    AppendLe32(out, video);
    return out;
}

// One record: type, sub-type, main-place flag, payload length, user, time, then the payload.
inline std::string ExpectedRecord(uint32_t type, uint32_t sub, uint32_t main, uint32_t user, uint32_t time,
                                  std::string_view payload) {
    std::string out;
    for (uint32_t v : {type, sub, main, static_cast<uint32_t>(payload.size()), user, time})
        AppendLe32(out, v);
    out.append(payload);
    return out;
}

struct ParsedRecord {
    uint32_t type, sub, main, length, user, time;
    std::string payload;
};

// Splits a record file; a record that runs past the end fails the test.
inline std::vector<ParsedRecord> ParseRecordFile(const std::string& file) {
    std::vector<ParsedRecord> out;
    EXPECT_GE(file.size(), 16u);
    size_t at = 16;
    while (at + 24 <= file.size()) {
        ParsedRecord r{ReadLe32(file, at),
                       ReadLe32(file, at + 4),
                       ReadLe32(file, at + 8),
                       ReadLe32(file, at + 12),
                       ReadLe32(file, at + 16),
                       ReadLe32(file, at + 20),
                       {}};
        at += 24;
        if (r.length > file.size() - at) {
            ADD_FAILURE() << "record at " << at - 24 << " runs past the end";
            break;
        }
        r.payload = file.substr(at, r.length);
        at += r.length;
        out.push_back(std::move(r));
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last whole record";
    return out;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
