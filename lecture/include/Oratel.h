#pragma once
// liboratel: the lecture screen-casting component, a component library serving COratel for IOratel, and
// IOratelListen, the program's side it calls back. Exports the four component entry points only.
#include <cstdint>

#include "com/BString.h"
#include "com/Com.h"
#include "msg/MessageRegistry.h"

inline constexpr plat::com::Guid CLSID_Oratel{
    0x5B0E61A4, 0x2C7D, 0x4F19, {0x9A, 0x3E, 0x61, 0x0D, 0x47, 0xB2, 0x8C, 0x15}};
inline constexpr plat::com::Guid IID_IOratel{
    0x5B0E61A5, 0x2C7D, 0x4F19, {0x9A, 0x3E, 0x61, 0x0D, 0x47, 0xB2, 0x8C, 0x15}};
inline constexpr plat::com::Guid IID_IOratelListen{
    0x5B0E61A6, 0x2C7D, 0x4F19, {0x9A, 0x3E, 0x61, 0x0D, 0x47, 0xB2, 0x8C, 0x15}};

// Called on the UI thread; only GetBufferSize's result is used (its count is the returned value).
class IOratelListen : public plat::com::IUnknown {
public:
    // One record to the meeting (a frame header or one fragment).
    virtual plat::com::HRESULT Send(const char* data, unsigned len) = 0;
    virtual plat::com::HRESULT BeginLecture() = 0;
    virtual plat::com::HRESULT EndLecture() = 0;
    virtual plat::com::HRESULT GetBufferSize() = 0;
    // The viewing side: a frame was decoded and drawn.
    virtual plat::com::HRESULT OnBeginDraw(int isKeyFrame) = 0;
    // A stop record arrived.
    virtual plat::com::HRESULT OnStop() = 0;

protected:
    ~IOratelListen() = default;
};

class IOratel : public plat::com::IUnknown {
public:
    // Builds the viewer under parent the first time, later only moves it there; keeps listener without a
    // reference. S_FALSE when the viewer cannot be built.
    virtual plat::com::HRESULT Create(plat::ui::Hwnd parent, IOratelListen* listener,
                                      plat::ui::Hwnd* viewer) = 0;
    virtual plat::com::HRESULT GetSafeHwnd(plat::ui::Hwnd* out) = 0;
    // One received lecture packet, valid during the call; appended to the receive ring. Any thread.
    virtual plat::com::HRESULT OnReceive(const uint8_t* data, uint32_t length) = 0;
    // Runs the presenter's toolbar modally, telling the listener when it begins and ends.
    virtual plat::com::HRESULT BeginLecture(plat::ui::Hwnd parent) = 0;
    virtual plat::com::HRESULT SetLanguage(plat::com::BSTR file, plat::com::BSTR section) = 0;
    virtual plat::com::HRESULT Destroy() = 0;

protected:
    ~IOratel() = default;
};

// The component entry points (see com/ComServer.h).
#include "com/ComServer.h"
COM_SERVER_API plat::com::HRESULT DllGetClassObject(const plat::com::Guid& clsid, const plat::com::Guid& iid,
                                                    void** out);
COM_SERVER_API plat::com::HRESULT DllCanUnloadNow();
COM_SERVER_API plat::com::HRESULT DllRegisterServer();
COM_SERVER_API plat::com::HRESULT DllUnregisterServer();
