// CMeetingCore: remote tuning of the own camera.
#include "meeting/MeetingCore.h"
#include "meeting/MeetingGlobals.h"

// Returns what took effect, so the caller can report it. An unreadable request, a missing video
// source or a sender without the right to tune gives an empty plan and changes nothing.
RemoteTunePlan CMeetingCore::ApplyRemoteTune(uint32_t sender, const uint8_t* data, size_t length) {
    const auto request = RemoteTuneRequest::Read(data, length);
    if (!request || !videoSource_ || !MayRemoteTune(sender, ChairmanId(), MainUserId.load())) return {};
    const RemoteTuneSettings now{config_.cap_width, config_.cap_height, config_.framerate,
                                 config_.video_quality};
    RemoteTunePlan plan = PlanRemoteTune(*request, now, videoSource_->OfferedSizes());
    if (plan.quality) {
        videoSource_->SetQuality(*plan.quality);
        config_.video_quality = *plan.quality;
    }
    if (plan.frameRate) {
        videoSource_->SetFrameRate(*plan.frameRate);
        config_.framerate = *plan.frameRate;
    }
    // Only the reopening is checked for failure: config_ then keeps the old size and the returned
    // plan loses its size, while quality and frame rate stay applied.
    if (plan.size) {
        if (videoSource_->Reopen(plan.size->first, plan.size->second, config_.cap_format) == 0) {
            config_.cap_width = plan.size->first;
            config_.cap_height = plan.size->second;
        } else {
            plan.size.reset();
        }
    }
    return plan;
}
