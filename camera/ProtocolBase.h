#pragma once
// Common ground of the protocol objects: the camera operations of ISerialPort as one internal list that
// each protocol carries out in one function, Run; the facade answers the configuration operations itself,
// so a protocol object only acknowledges them; objects end through Release.
#include <cstddef>

#include "tiltrak/ISerialPort.h"

// The camera operations: first those that the frame protocols send a frame for (the rows of their frame
// tables, in this order), then the presets. The argument is the preset number, the direction or the switch
// state where the operation has one, else 0.
// clang-format off
enum class CameraOp {
    PanLeftStart, PanLeftStop, PanRightStart, PanRightStop,
    TiltUpStart, TiltUpStop, TiltDownStart, TiltDownStop,
    AuxCommand, FocusStart, FocusStop, IrisStart, IrisStop, ZoomStart, ZoomStop,
    AuxSwitch1, AuxSwitch2, AuxSwitch3,
    SavePreset, RecallPreset,
};
// clang-format on
// The rows of a frame table: every operation before the presets.
inline constexpr size_t kFrameOpCount = static_cast<size_t>(CameraOp::SavePreset);

// Every camera operation of the interface, handed to Run.
class CCameraOperations : public ISerialPort {
public:
    // Carries out one operation; the answer of the interface's call.
    virtual bool Run(CameraOp op, int arg) = 0;

    bool PanLeftStart() final { return Run(CameraOp::PanLeftStart, 0); }
    bool PanLeftStop() final { return Run(CameraOp::PanLeftStop, 0); }
    bool PanRightStart() final { return Run(CameraOp::PanRightStart, 0); }
    bool PanRightStop() final { return Run(CameraOp::PanRightStop, 0); }
    bool TiltUpStart() final { return Run(CameraOp::TiltUpStart, 0); }
    bool TiltUpStop() final { return Run(CameraOp::TiltUpStop, 0); }
    bool TiltDownStart() final { return Run(CameraOp::TiltDownStart, 0); }
    bool TiltDownStop() final { return Run(CameraOp::TiltDownStop, 0); }
    bool SavePreset(int n) final { return Run(CameraOp::SavePreset, n); }
    bool RecallPreset(int n) final { return Run(CameraOp::RecallPreset, n); }
    bool AuxCommand(int on) final { return Run(CameraOp::AuxCommand, on); }
    bool FocusStart(int dir) final { return Run(CameraOp::FocusStart, dir); }
    bool FocusStop(int dir) final { return Run(CameraOp::FocusStop, dir); }
    bool IrisStart(int dir) final { return Run(CameraOp::IrisStart, dir); }
    bool IrisStop(int dir) final { return Run(CameraOp::IrisStop, dir); }
    bool ZoomStart(int dir) final { return Run(CameraOp::ZoomStart, dir); }
    bool ZoomStop(int dir) final { return Run(CameraOp::ZoomStop, dir); }
    bool AuxSwitch1(int on) final { return Run(CameraOp::AuxSwitch1, on); }
    bool AuxSwitch2(int on) final { return Run(CameraOp::AuxSwitch2, on); }
    bool AuxSwitch3(int on) final { return Run(CameraOp::AuxSwitch3, on); }

protected:
    ~CCameraOperations() = default;  // objects end through Release
};

class CProtocolBase : public CCameraOperations {
public:
    bool Release() override {
        delete this;
        return true;
    }
    bool SetConfigDir(const char*) override { return true; }
    bool ListProtocols(char (*)[kNameSize], int*) override { return true; }
    bool SelectProtocol(const char*) override { return true; }
    bool GetDevices(char (*)[kNameSize], int*) override { return false; }

protected:
    CProtocolBase() = default;
    virtual ~CProtocolBase() = default;
};
