/*
 * Keeps a viewer's images and encoder in step with the local screen. Pixels are grabbed into
 * main_, FindChanges compares them with back_, SyncBackBuffer copies a rectangle across, and
 * EncodeForViewer encodes from back_ with client_ as the output space. Settings are stored here as
 * well as passed to the current encoder, so that one chosen later starts with the same values.
 * Changes of encoder, viewer format or screen size go through ResizeBuffers, which fits the
 * buffers to them.
 */
#include "scrBuffer.h"

#include <cstring>
#include <mutex>
#include <new>

#include "EncoderFactory.h"
#include "ScrSocket.h"
#include "ScreenDesktop.h"
#include "ServerLog.h"

namespace {
constexpr const char* kModule = "scrBuffer";
}

scrBuffer::scrBuffer(std::shared_ptr<ScreenDesktop> desktop) : desktop_(std::move(desktop)) {
    ready_ = ResizeBuffers();
}

scrBuffer::~scrBuffer() {
    // The current encoder may sit in kept_ or in owned_; leaving it out of the loop makes it
    // report once, and last.
    for (auto& [number, encoder] : kept_)
        if (encoder.get() != current_) encoder->ReportStatistics();
    if (current_) current_->ReportStatistics();
}

bool scrBuffer::GetRemotePalette(uint8_t* entries, int count) {
    if (!current_) {
        SCR_LOG(8, kModule, "GetRemotePalette called but no encoder set");
        return false;
    }
    return current_->ViewerPaletteData(entries, count);
}

int scrBuffer::RectangleCount(const ScrRect& rect) {
    return current_ ? current_->RectangleCount(rect) : 0;
}

// Moves pixels in back_ alone; main_ keeps the grabbed screen, so a later comparison finds
// whatever the move did not account for.
void scrBuffer::MoveRectInBackBuffer(const ScrRect& dest, const ScrPoint& source) {
    layout_.MoveRect(back_.data(), dest, source);
}

bool scrBuffer::ApplySettings(scrEncoder& encoder) {
    encoder.ClearStatistics();
    encoder.UseLocalFormat(info_.format, info_.width, info_.height);
    encoder.UseCompressionLevel(compressLevel_);
    encoder.UseQualityLevel(qualityLevel_);
    encoder.AllowLastRect(lastRect_);
    encoder.AllowXCursor(xCursor_);
    encoder.AllowRichCursor(richCursor_);
    if (clientFormatValid_ && !encoder.UseViewerFormat(clientFormat_)) {
        SCR_LOG(0, kModule, "client pixel format is not supported");
        return false;
    }
    return true;
}

bool scrBuffer::SelectEncoding(int32_t encoding) {
    const EncoderKind* kind = FindEncoderKind(encoding);
    if (!kind) {
        SCR_LOG(0, kModule, "unknown encoder requested");
        return false;
    }
    SCR_LOG(9, kModule, "%s", kind->requestedLog);
    std::unique_ptr<scrEncoder> made;
    scrEncoder* chosen = nullptr;
    if (kind->kept) {
        auto it = kept_.find(encoding);
        if (it != kept_.end()) chosen = it->second.get();
    }
    if (!chosen) {
        try {
            made = kind->make();
        } catch (const std::bad_alloc&) {
        }
        if (!made) return false;
        chosen = made.get();
    }
    // On a refusal the current encoder stays selected.
    if (!ApplySettings(*chosen)) return false;
    // The new encoder is ready: only now does the old one go.
    if (current_ && owned_.get() == current_) current_->ReportStatistics();
    // Moving a new kept encoder into the map leaves made null, so the next line empties owned_ and
    // destroys a previous encoder held there. The pointer in chosen stays valid, as the object
    // itself does not move.
    if (kind->kept && made) kept_[encoding] = std::move(made);
    owned_ = std::move(made);
    current_ = chosen;
    currentEncoding_ = encoding;
    return ResizeBuffers();
}

void scrBuffer::UseCompressionLevel(int level) {
    // A level outside 0 to 9 becomes 6, so 12 gives 6.
    compressLevel_ = (level >= 0 && level <= 9) ? level : 6;
    if (current_) current_->UseCompressionLevel(compressLevel_);
}

void scrBuffer::UseQualityLevel(int level) {
    qualityLevel_ = (level >= 0 && level <= 9) ? level : -1;
    if (current_) current_->UseQualityLevel(qualityLevel_);
}

void scrBuffer::AllowLastRect(bool on) {
    lastRect_ = on;
    if (current_) current_->AllowLastRect(on);
}

void scrBuffer::AllowXCursor(bool on) {
    xCursor_ = on;
    // Forgets the last shape, so that the next check counts the same cursor as changed.
    cursorKnown_ = false;
    if (current_) current_->AllowXCursor(on);
}

void scrBuffer::AllowRichCursor(bool on) {
    richCursor_ = on;
    cursorKnown_ = false;
    if (current_) current_->AllowRichCursor(on);
}

bool scrBuffer::CursorShapeChanged() {
    if (!ViewerDrawsCursor()) return false;
    const unsigned long cursor = desktop_->CurrentCursor();
    // Shape 0 is a real value, the default cursor, so a separate flag marks that none was recorded
    // yet. The new shape is stored at once, which means that a change is reported a single time.
    if (cursorKnown_ && cursor == lastCursor_) return false;
    cursorKnown_ = true;
    lastCursor_ = cursor;
    return true;
}

bool scrBuffer::WriteCursorShape(ScrSocket* socket) {
    return current_ && current_->WriteCursorShape(socket, *desktop_);
}

bool scrBuffer::WriteEmptyCursorShape(ScrSocket* socket) {
    return current_ && current_->WriteEmptyCursorShape(socket);
}

ScrPoint scrBuffer::PointerPosition() {
    ScrPoint at;
    if (!desktop_->PointerPosition(at)) at = ScrPoint{};
    return at;
}

bool scrBuffer::ResizeBuffers() {
    ScreenInfo info;
    desktop_->DescribeDisplay(info);
    const bool sizeChanged =
        info.width != info_.width || info.height != info_.height || !(info.format == info_.format);
    info_ = info;
    if (!clientFormatValid_) {
        clientFormat_ = info_.format;
        clientFormatValid_ = true;
    }
    if (!current_) {
        // The first encoder: raw.
        auto raw = FindEncoderKind(scrEncoder::kEncodingRaw)->make();
        if (!ApplySettings(*raw)) return false;
        owned_ = std::move(raw);
        current_ = owned_.get();
        currentEncoding_ = scrEncoder::kEncodingRaw;
    } else if (sizeChanged) {
        current_->UseLocalFormat(info_.format, info_.width, info_.height);
        if (!current_->UseViewerFormat(clientFormat_)) return false;
    }
    layout_ = FrameLayout{info_.width, info_.height, info_.format.BytesPerPixel()};
    const size_t clientSize = current_->WorstCaseSize(info_.width, info_.height);
    try {
        if (client_.size() != clientSize) client_.assign(clientSize, 0);
        const size_t localSize = desktop_->FrameBufferSize();
        // The byte count alone is not enough: 1024×768 turned to 768×1024 needs as many bytes but
        // has other row lengths.
        if (localSize != main_.size() || sizeChanged) {
            // New images: main starts zeroed and back is refilled from it, under the grab lock since the
            // desktop thread writes main.
            main_.assign(localSize, 0);
            std::lock_guard<std::mutex> guard(desktop_->BitmapLock());
            back_ = main_;
        }
    } catch (const std::bad_alloc&) {
        SCR_LOG(0, kModule, "unable to allocate buffers");
        // Empty buffers mark the failure: EncodeForViewer refuses an empty back_, and the refresh
        // methods skip a main_ whose size differs from the desktop's.
        client_.clear();
        main_.clear();
        back_.clear();
        return false;
    }
    SCR_LOG(9, kModule, "local buffer=%zu, remote buffer=%zu", main_.size(), client_.size());
    return true;
}

bool scrBuffer::SetClientFormat(const PixelFormat& format) {
    SCR_LOG(9, kModule, "SetClientFormat called");
    clientFormatValid_ = true;
    clientFormat_ = format;
    if (current_ && !current_->UseViewerFormat(format)) return false;
    // Another pixel format can change the encoder's worst case, and with it the size client_
    // needs.
    return ResizeBuffers();
}

void scrBuffer::FindChanges(RectRegion& region, ScrRect& rect) {
    layout_.FindChanges(main_.data(), back_.data(), rect, region);
}

void scrBuffer::RefreshRect(const ScrRect& rect) {
    ScrRect r = rect.ClippedTo(GetSize());
    // CopyScreenRect writes at the rectangle's place in a full screen image, so a main_ of another
    // size could be overrun.
    if (r.IsEmpty() || main_.size() != desktop_->FrameBufferSize()) return;
    desktop_->CopyScreenRect(r, main_.data());
}

ScrRect scrBuffer::RefreshCursorArea() {
    ScrRect area = desktop_->CursorArea().ClippedTo(GetSize());
    if (!area.IsEmpty() && main_.size() == desktop_->FrameBufferSize()) {
        // The screen comes first; copied later, it would wipe out the cursor drawn on top.
        desktop_->CopyScreenRect(area, main_.data());
        desktop_->CopyCursorArea(main_.data());
    }
    return desktop_->CursorArea().ClippedTo(GetSize());
}

void scrBuffer::SyncBackBuffer(const ScrRect& rect) {
    SCR_LOG(9, kModule, "clearing rectangle (%d, %d)-(%d, %d)", rect.left, rect.top, rect.right, rect.bottom);
    layout_.CopyRect(main_.data(), back_.data(), rect.ClippedTo(GetSize()));
}

bool scrBuffer::EncodeForViewer(const ScrRect& rect, ScrSocket* socket, size_t& left) {
    left = 0;
    if (!current_ || back_.empty()) return false;
    // QueuedTotal includes bytes already sent, so it shows what the encoder queued even if some
    // has gone out since; QueuedBytes could have shrunk.
    const uint64_t queuedBefore = socket ? socket->QueuedTotal() : 0;
    left = current_->EncodeRectQueued(back_.data(), socket, client_.data(), client_.size(), rect);
    if (current_->Broken()) return false;
    // The encoder may have queued its output itself: a total that went from 5000 to 9000 with left
    // at 0 is still a success.
    return left > 0 || (socket && socket->QueuedTotal() > queuedBefore);
}
