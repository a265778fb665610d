/*
 * Links one capture device to the hooked handlers through a dealer. The device's callback pushes
 * frames into the dealer, which calls RaiseOnCapture from its own thread, and that passes each
 * accepted frame to the handlers. The atomic state_ ties this to Run and Stop: a frame is
 * delivered only if the state is kCapturing at that moment, and Stop has to wait for a running
 * delivery to hand the state back.
 */
#include "video/VideoCap.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "base/ByteOrder.h"

namespace video {

CVideoCap::CVideoCap(int device, int width, int height, uint32_t fourcc, DeviceMaker makeDevice,
                     plat::Clock* clock)
    : width_(width), height_(height), fourcc_(fourcc) {
    dealer_ = std::make_unique<VideoCapDealer>(
        [this](const uint8_t* frame, size_t length) { RaiseOnCapture(frame, length); }, clock);
    device_ = makeDevice ? makeDevice(device) : plat::MakeCaptureDevice(device, clock);
    opened_ = device_ && device_->Open(fourcc, width, height);
}

CVideoCap::~CVideoCap() {
    Stop();
    dealer_->Stop();
    // The callback given to the device holds a plain dealer pointer, so the device is released
    // first; left to member order, dealer_ would be destroyed before device_.
    device_.reset();
}

int CVideoCap::Run() {
    if (running_ || !opened_) return -1;
    VideoCapDealer* dealer = dealer_.get();
    if (!device_->Start([dealer](const uint8_t* frame, size_t length) { dealer->Push(frame, length); }))
        return -1;
    running_ = true;
    int idle = kIdle;
    state_.compare_exchange_strong(idle, kCapturing);
    return 0;
}

int CVideoCap::Stop() {
    if (!running_ || !opened_) return -1;
    device_->Stop();
    running_ = false;
    int capturing = kCapturing;
    // Succeeds only from kCapturing. During a delivery it fails and is tried again after a short
    // sleep, so a handler that called Stop would wait for itself.
    while (!state_.compare_exchange_strong(capturing, kIdle)) {
        if (capturing == kIdle) break;
        capturing = kCapturing;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

void CVideoCap::RaiseOnCapture(const uint8_t* frame, size_t length) {
    int capturing = kCapturing;
    if (!state_.compare_exchange_strong(capturing, kDelivering)) return;
    for (auto& [target, handler] : handlers_) handler(frame, length);
    // Takes kDelivering (2) back to kCapturing (1). Neither Run nor Stop can change the state in
    // between, since their exchanges expect other values.
    --state_;
}

void CVideoCap::Hook(const void* target, Handler handler) {
    handlers_.emplace_front(target, std::move(handler));
}

void CVideoCap::Unhook(const void* target) {
    handlers_.remove_if([target](const auto& h) { return h.first == target; });
}

CaptureFormatRecord CVideoCap::MakeFormatRecord(const plat::CaptureSize& size) {
    // Zero filling leaves the header fields not set below at 0, so equal sizes give equal bytes
    // and the set in GetFormats keeps them once.
    CaptureFormatRecord r{};
    // The RGB24 media subtype {e436eb7d-524f-11ce-9f53-0020af0bc770} in its in-memory layout.
    static constexpr uint8_t kRgb24Subtype[16] = {0x7d, 0xeb, 0x36, 0xe4, 0x4f, 0x52, 0xce, 0x11,
                                                  0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xc7, 0x70};
    std::memcpy(r.data(), kRgb24Subtype, 16);
    const auto w = static_cast<uint32_t>(size.width), h = static_cast<uint32_t>(size.height);
    PutLE32(r.data() + 16, w);
    PutLE32(r.data() + 20, h);
    PutLE32(r.data() + 24, static_cast<uint32_t>(size.framesPerSecond));
    PutLE32(r.data() + 28, 24);
    uint8_t* bih = r.data() + 32;
    PutLE32(bih, 40);
    PutLE32(bih + 4, w);
    PutLE32(bih + 8, h);
    PutLE16(bih + 12, 1);
    PutLE16(bih + 14, 24);
    PutLE32(bih + 16, 0);  // uncompressed
    PutLE32(bih + 20, w * h * 3);
    return r;
}

std::set<CaptureFormatRecord> CVideoCap::GetFormats() const {
    std::set<CaptureFormatRecord> formats;
    if (!device_) return formats;
    for (const plat::CaptureSize& size : device_->Sizes())
        if (size.width > 0 && size.height > 0) formats.insert(MakeFormatRecord(size));
    return formats;
}

}  // namespace video
