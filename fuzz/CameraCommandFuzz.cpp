// Camera commands arrive from other participants: any bytes, of any length, must read within what was
// given and reach at most one operation of the camera.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CameraCommand.h"
#include "CameraCommandExecutor.h"

namespace {

// Counts calls; every operation answers false as a camera without a protocol does.
class CountingCamera final : public ISerialPort {
public:
    int calls = 0;
    bool Release() override { return Count(); }
    bool SetComPort(int) override { return Count(); }
    bool SetConfigDir(const char*) override { return Count(); }
    bool ListProtocols(char (*)[kNameSize], int*) override { return Count(); }
    bool SelectProtocol(const char*) override { return Count(); }
    bool SetBaudRate(int) override { return Count(); }
    bool GetBaudRate(int*) override { return Count(); }
    bool GetDevices(char (*)[kNameSize], int*) override { return Count(); }
    bool SetAddress(int) override { return Count(); }
    bool PanLeftStart() override { return Count(); }
    bool PanLeftStop() override { return Count(); }
    bool PanRightStart() override { return Count(); }
    bool PanRightStop() override { return Count(); }
    bool TiltUpStart() override { return Count(); }
    bool TiltUpStop() override { return Count(); }
    bool TiltDownStart() override { return Count(); }
    bool TiltDownStop() override { return Count(); }
    bool SavePreset(int) override { return Count(); }
    bool RecallPreset(int) override { return Count(); }
    bool AuxCommand(int) override { return Count(); }
    bool FocusStart(int) override { return Count(); }
    bool FocusStop(int) override { return Count(); }
    bool IrisStart(int) override { return Count(); }
    bool IrisStop(int) override { return Count(); }
    bool ZoomStart(int) override { return Count(); }
    bool ZoomStop(int) override { return Count(); }
    bool AuxSwitch1(int) override { return Count(); }
    bool AuxSwitch2(int) override { return Count(); }
    bool AuxSwitch3(int) override { return Count(); }

private:
    bool Count() {
        ++calls;
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int length = static_cast<int>(size);
    const CameraCommand c = CameraCommand::Parse(data, length);
    const int number = c.Number();
    if (number < 0 || number > CameraCommand::kMaxNumber + 1 ||
        c.numberText.size() > CameraCommand::kNumberSize)
        __builtin_trap();

    CountingCamera camera;
    CameraCommandExecutor::Links links;
    links.camera = &camera;
    links.settingsWindowExists = [] { return true; };
    links.protocolName = [] { return std::string("PELCO-D"); };
    CameraCommandExecutor executor(std::move(links));
    if (executor.ExecuteCameraCommand(data, length) != 0) __builtin_trap();
    if (camera.calls != (number >= 1 && number <= 24 ? 1 : 0)) __builtin_trap();
    return 0;
}
