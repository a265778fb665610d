#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "CameraTestSupport.h"
#include "UsbCamPort.h"

namespace {

// The fake library, opened by the test too (the same instance the camera object loads) to set it up.
class FakeLibrary {
public:
    explicit FakeLibrary(const char* path) : handle_(::dlopen(path, RTLD_NOW)) {}
    // Gives up only this handle's reference. The tests declare the port after the fake, so the
    // port is destroyed first.
    ~FakeLibrary() {
        if (handle_) ::dlclose(handle_);
    }
    bool Loaded() const { return handle_ != nullptr; }
    // Needs a loaded library, because the function looked up is called at once.
    void Setup(int cameras, int controlResult) {
        reinterpret_cast<void (*)(int, int)>(::dlsym(handle_, "FakeCdll_Setup"))(cameras, controlResult);
    }
    // Returns the number of control calls so far; the arguments of the latest one come back
    // through the two references.
    int ControlCalls(int& direction, int& device) {
        return reinterpret_cast<int (*)(int*, int*)>(::dlsym(handle_, "FakeCdll_ControlCalls"))(&direction,
                                                                                                &device);
    }
    int NameCalls() { return reinterpret_cast<int (*)()>(::dlsym(handle_, "FakeCdll_NameCalls"))(); }

private:
    void* handle_;
};

TEST(UsbCamPort, MovesGoToTheLibraryWithDirectionAndDeviceIndex) {
    FakeLibrary fake(FAKE_CDLL_PATH);
    ASSERT_TRUE(fake.Loaded());
    fake.Setup(2, 1);
    Owned<CUsbCamPort> port(new CUsbCamPort(FAKE_CDLL_PATH));
    ASSERT_TRUE(port->HasLibrary());
    struct Case {
        bool (CUsbCamPort::*op)();
        int direction;
    } cases[] = {{&CUsbCamPort::TiltUpStart, 0},
                 {&CUsbCamPort::TiltDownStart, 1},
                 {&CUsbCamPort::PanLeftStart, 2},
                 {&CUsbCamPort::PanRightStart, 3}};
    // The COM number serves as the device index and is passed on unchanged: 2 arrives as 2,
    // although the fake's two cameras are 0 and 1.
    ASSERT_TRUE(port->SetComPort(2));
    int calls = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(((*port).*c.op)());
        int direction = -1, device = -1;
        // The count must grow by exactly one, so a move that called the library twice or not at
        // all would fail.
        EXPECT_EQ(fake.ControlCalls(direction, device), ++calls);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(device, 2);
    }
    // Stops, lens and the serial settings call nothing and answer true.
    EXPECT_TRUE(port->TiltUpStop());
    EXPECT_TRUE(port->PanRightStop());
    EXPECT_TRUE(port->ZoomStart(1));
    EXPECT_TRUE(port->SetBaudRate(12345));
    EXPECT_TRUE(port->SetAddress(99));
    int baud = 777;
    EXPECT_TRUE(port->GetBaudRate(&baud));
    EXPECT_EQ(baud, 777);
    int direction, device;
    EXPECT_EQ(fake.ControlCalls(direction, device), calls);

    // Minus one is tried as well as zero because it is nonzero, and a plain truth test would take
    // it for success.
    for (int result : {0, -1}) {
        fake.Setup(2, result);
        EXPECT_FALSE(port->PanLeftStart()) << result;
    }
}

TEST(UsbCamPort, GetDevicesListsUntilTheLibrarySaysNoMore) {
    FakeLibrary fake(FAKE_CDLL_PATH);
    fake.Setup(2, 1);
    Owned<CUsbCamPort> port(new CUsbCamPort(FAKE_CDLL_PATH));
    char names[ISerialPort::kMaxProtocols + 1][ISerialPort::kNameSize] = {};
    int count = -1;
    ASSERT_TRUE(port->GetDevices(names, &count));
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(names[0], "Fake Camera 0");
    EXPECT_STREQ(names[1], "Fake Camera 1");
    // Two names and a third call that answers no more: the port finds the end by asking, not from
    // a count.
    EXPECT_EQ(fake.NameCalls(), 3);

    // More cameras than the listing takes: it stops at its bound.
    fake.Setup(40, 1);
    // Marks the row after the last one the port may fill, so a listing that runs too far is
    // noticed.
    std::memset(names[ISerialPort::kMaxProtocols], 'G', ISerialPort::kNameSize);
    ASSERT_TRUE(port->GetDevices(names, &count));
    EXPECT_EQ(count, CUsbCamPort::kMaxDevices);
    EXPECT_EQ(names[ISerialPort::kMaxProtocols][0], 'G');
}

TEST(UsbCamPort, MissingLibraryOrFunctionFailsOnlyTheMovesAndTheListing) {
    // The name without a slash makes dlopen search the loader's directories instead of opening a
    // given path.
    for (const char* path : {"/nonexistent/libcdll.so", "libcdll.so", FAKE_CDLL_NO_CONTROL_PATH}) {
        SCOPED_TRACE(path);
        Owned<CUsbCamPort> port(new CUsbCamPort(path));
        EXPECT_FALSE(port->PanLeftStart());
        EXPECT_FALSE(port->TiltDownStart());
        EXPECT_TRUE(port->PanLeftStop());
        EXPECT_TRUE(port->SavePreset(1));
        EXPECT_TRUE(port->AuxSwitch3(0));
    }
    Owned<CUsbCamPort> none(new CUsbCamPort("/nonexistent/libcdll.so"));
    EXPECT_FALSE(none->HasLibrary());
    char names[1][ISerialPort::kNameSize];
    // Starts nonzero to show that a failed listing still resets the count to 0.
    int count = 5;
    EXPECT_FALSE(none->GetDevices(names, &count));
    EXPECT_EQ(count, 0);
}

TEST(UsbCamPort, TheOutsideLibraryStandInFindsNoCameraHere) {
    // The stand-in over V4L2: on a machine without pan/tilt cameras it loads, lists none and moves none.
    Owned<CUsbCamPort> port(new CUsbCamPort(STANDIN_CDLL_PATH));
    ASSERT_TRUE(port->HasLibrary());
    char names[ISerialPort::kMaxProtocols][ISerialPort::kNameSize];
    int count = -1;
    // True with a count of 0 means the library was asked and had nothing, unlike the false given
    // when no library is loaded.
    EXPECT_TRUE(port->GetDevices(names, &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(port->PanLeftStart());
    EXPECT_TRUE(port->PanLeftStop());
}

}  // namespace
