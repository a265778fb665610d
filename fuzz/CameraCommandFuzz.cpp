// Camera commands arrive from other participants: any bytes, of any length, must read within what was
// given and reach at most one operation of the camera.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakeCamera.h"
#include "meeting/CameraCommand.h"
#include "meeting/CameraCommandExecutor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int length = static_cast<int>(size);
    const CameraCommand c = CameraCommand::Parse(data, length);
    const int number = c.Number();
    if (number < 0 || number > CameraCommand::kMaxNumber + 1 ||
        c.numberText.size() > CameraCommand::kNumberSize)
        __builtin_trap();

    FakeCamera camera;
    CameraCommandExecutor::Links links;
    links.camera = &camera;
    links.settingsWindowExists = [] { return true; };
    links.protocolName = "PELCO-D";
    CameraCommandExecutor executor(std::move(links));
    if (executor.ExecuteCameraCommand(data, length) != 0) __builtin_trap();
    if (camera.Calls().size() != (number >= 1 && number <= 24 ? 1u : 0u)) __builtin_trap();
    return 0;
}
