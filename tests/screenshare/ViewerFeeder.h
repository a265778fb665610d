#pragma once
// A test-only RFB 3.3 server on 127.0.0.1 that serves a synthetic framebuffer to one viewer through the
// project's encoders, keeping the compressing encoders for the whole connection as a viewer connection
// does. It answers every non-incremental update request with the whole frame (and the cursor shape
// first when the viewer takes shapes and the cursor changed) and leaves incremental ones unanswered.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PixelFormat.h"
#include "ScrSocket.h"
#include "scrEncoder.h"
#include "screen/CursorImage.h"

class ViewerFeeder {
public:
    ViewerFeeder(int width, int height, const PixelFormat& local, std::vector<uint8_t> frame);
    ~ViewerFeeder();

    // Listens on an ephemeral loopback port and serves one viewer on a thread of its own.
    bool Start();
    int Port() const { return port_; }

    // A new frame: sent on the next non-incremental update request.
    void SetFrame(std::vector<uint8_t> frame);
    // A new cursor: its shape goes with the next update to a viewer that takes shapes.
    void SetCursor(const plat::screen::CursorImage& cursor);

    // What the feeder saw and did (read after the viewer has received the updates in question).
    int Encoding() const { return encoding_.load(); }
    std::vector<int> EncodingsUsed() const;
    std::string Error() const;
    uint64_t UpdateBytes() const { return updateBytes_.load(); }

private:
    class FixedCursor;
    void Serve();
    bool Handshake(ScrSocket& socket);
    bool ReadSetEncodings(ScrSocket& socket);
    bool SendUpdate(ScrSocket& socket);
    scrEncoder& EncoderFor(int encoding);
    void Fail(const std::string& error);

    const int width_, height_;
    const PixelFormat local_;
    PixelFormat viewer_;
    ScrSocket listener_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex lock_;
    std::vector<uint8_t> frame_;
    std::unique_ptr<ScrSocket> client_;  // the viewer's connection, kept until the feeder ends
    std::unique_ptr<FixedCursor> cursor_;
    bool cursorChanged_ = false;
    std::vector<int> encodingsUsed_;
    std::string error_;

    std::map<int, std::unique_ptr<scrEncoder>> encoders_;
    std::atomic<int> encoding_{0};
    std::atomic<uint64_t> updateBytes_{0};
    int compressLevel_ = 6, qualityLevel_ = -1;
    bool xCursor_ = false, richCursor_ = false, lastRect_ = false;
    std::vector<uint8_t> out_;
};
