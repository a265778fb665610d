// Reads arbitrary bytes as a meeting record file, record by record, and hands each record to the core's
// replay hand-off, as the record player does.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "meeting/MeetingRecorder.h"
#include "meeting/MeetingState.h"
#include "meeting/RecordingControl.h"
#include "protocol/RecordFormat.h"

namespace {

// Reports itself as running and adds up whatever the replay hands over, so that a view or length
// reaching beyond the record is actually read.
class TouchingHost final : public RecordingHost {
public:
    bool IsRunning() const override { return true; }
    void GetMeetingUsers(std::vector<RecordedUser>&) override {}
    void PlayInfoText(std::string_view text) override { Touch(text.data(), text.size()); }
    void PlayInfoTextW(std::wstring_view text) override {
        for (wchar_t c : text) sum += static_cast<uint32_t>(c);
    }
    void PlayMainVideo(const uint8_t* data, size_t length) override { Touch(data, length); }
    void PlayToolData(uint32_t, const uint8_t* data, size_t length) override { Touch(data, length); }
    void RunReplayStopped() override {}
    void RecordingFailed(int) override {}

    uint32_t sum = 0;

private:
    void Touch(const void* data, size_t length) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < length; ++i) sum += p[i];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MeetingRecorder recorder;
    static CMeetingState state;
    static TouchingHost host;
    // Declared last because it is built from the three objects above. All four outlive the call,
    // so state left by one input can affect the next.
    static RecordingControl control(recorder, state, host);

    RecordFileHeader fileHeader;
    if (!DecodeRecordFileHeader(data, size, fileHeader)) return 0;
    // The subtractions of at from size below rely on the header decoders refusing input shorter
    // than their header; otherwise size - at would wrap.
    size_t at = kRecordFileHeaderSize;
    RecordHeader header;
    while (DecodeRecordHeader(data + at, size - at, header)) {
        at += kRecordHeaderSize;
        // Compared with what is left, because at + length could overflow. With at 100 and size
        // 120, a length of 20 is played and 21 stops the loop.
        if (header.length > size - at) break;  // a cut-short record ends the file
        control.PlayRecord(header.type, data + at, header.length, header.subType);
        // A record of length 0 still moved at past its header, so the loop ends.
        at += header.length;
    }
    return 0;
}
