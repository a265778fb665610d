#pragma once
// StreamingSound: a looping output buffer of notifyCount segments that its playout thread refills from a
// SoundSource one segment at a time, each time play leaves a segment.
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundStreams.h"

class StreamingSound {
public:
    // Fills the whole buffer once from the source (without repeating).
    StreamingSound(std::unique_ptr<plat::audio::OutputBuffer> buffer, SoundSource* source, int notifyCount,
                   int notifySize);
    ~StreamingSound();

    // Positions notifySize - 1 + i * notifySize.
    static std::vector<uint32_t> NotificationPositions(int notifyCount, int notifySize);
    // Where the next refill writes, given the cursors: moved off the segment being played when the writer
    // has fallen behind.
    static uint32_t NextWriteOffset(uint32_t next, uint32_t play, uint32_t write, uint32_t notifySize,
                                    uint32_t notifyCount);

    // Refills one segment; 0 or an error code.
    int HandleNotification();
    // Refills, one by one, every segment play has left since the last call: notifications that came
    // together (a late wake-up, or a device that moved past two positions at once) still cost one refill
    // each, so the source is read once per segment of device time. A segment whose next turn has already
    // begun (the thread or the device stalled for a whole round) is read and its sound dropped: it is too
    // late to play, and keeping it would add its length to the delay for good. The number of segments
    // read, or an error code.
    int RefillPlayed();
    int Play();
    void Stop();
    uint32_t NextWrite() const { return nextWriteOffset_; }

private:
    // Gives a lost buffer back, a bounded number of times; true when it had been lost and is back.
    bool RestoreBuffer();
    // Resets the source and reads the whole buffer; the rest is silence, or further reads with repeat.
    void FillBuffer(bool repeat);

    std::unique_ptr<plat::audio::OutputBuffer> buffer_;
    SoundSource* source_;
    uint32_t notifySize_;
    uint32_t notifyCount_;
    uint32_t nextWriteOffset_ = 0;
    uint64_t segmentsRead_ = 0;  // by RefillPlayed: refilled or dropped since play began
};
