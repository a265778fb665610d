/*
 * Copies a looping device buffer to a sink in whole units, keeping its own read offset between
 * calls. Create supplies the device, CreateBuffer lays out the units and their notifications, and
 * Start runs the buffer. ReadAvailable then compares the device's position with the offset and
 * delivers the gap in one or two pieces.
 */
#include "SoundCapture.h"

int SoundCapture::Create(std::shared_ptr<plat::audio::SoundDevice> device) {
    device_ = std::move(device);
    return device_ ? sound::kOk : sound::kNotInitialized;
}

int SoundCapture::CreateBuffer(SoundSink* sink, plat::Event* event) {
    // The old buffer goes first, so after a failed call Start and ReadAvailable find none and
    // return their codes for that.
    buffer_.reset();
    sink_ = sink;
    if (!device_) return sound::kNotInitialized;
    if (!sink || !event) return sound::kInvalidArg;
    const plat::audio::PcmFormat format = sink->GetFormat();
    const uint32_t frame = static_cast<uint32_t>(format.BlockAlign());
    if (frame == 0) return sound::kInvalidArg;
    // A 2-byte frame keeps 320; a 6-byte frame gives 318, so no unit splits a frame.
    unitSize_ = 320 - 320 % frame;
    bufferSize_ = unitSize_ * kUnits;
    nextReadOffset_ = 0;
    positions_.clear();
    // Offsets of each unit's last byte: 319, 639 and so on up to 9,599 for 320-byte units.
    for (int i = 0; i < kUnits; ++i)
        positions_.push_back(unitSize_ - 1 + static_cast<uint32_t>(i) * unitSize_);
    buffer_ = device_->CreateCapture(format, bufferSize_);
    if (!buffer_) return sound::kDeviceFailed;
    buffer_->SetNotifications(positions_, event);
    return sound::kOk;
}

int SoundCapture::Start(bool start) {
    if (!buffer_) return sound::kNotInitialized;
    if (!start) {
        buffer_->Stop();
        return sound::kOk;
    }
    return buffer_->Start() ? sound::kOk : sound::kDeviceFailed;
}

int SoundCapture::ReadAvailable() {
    if (!buffer_ || !sink_ || unitSize_ == 0) return sound::kNothing;
    const uint32_t read = buffer_->ReadPosition();
    int64_t available = static_cast<int64_t>(read) - nextReadOffset_;
    // The device has wrapped: position 320 with the offset at 9,280 gives -8,960, so 640 bytes
    // wait. Equal positions count as nothing captured.
    if (available < 0) available += bufferSize_;
    // A partial unit stays for a later call: 700 bytes give 640.
    const uint32_t bytes = static_cast<uint32_t>(available) / unitSize_ * unitSize_;
    if (bytes == 0) return sound::kNothing;
    uint8_t chunk[SoundCapture::kUnits * 320];
    const uint32_t first = std::min(bytes, bufferSize_ - nextReadOffset_);
    uint32_t written = 0;
    if (!buffer_->ReadAt(nextReadOffset_, chunk, first)) return sound::kUnexpected;
    sink_->Write(first, chunk, &written);
    // Advanced before the second piece is read, so if that read fails the first piece is not
    // delivered again.
    nextReadOffset_ = (nextReadOffset_ + first) % bufferSize_;
    if (bytes > first) {
        if (!buffer_->ReadAt(0, chunk, bytes - first)) return sound::kUnexpected;
        sink_->Write(bytes - first, chunk, &written);
        nextReadOffset_ = (nextReadOffset_ + bytes - first) % bufferSize_;
    }
    return sound::kOk;
}

void SoundCapture::Release() {
    buffer_.reset();
    device_.reset();
    sink_ = nullptr;
}
