#pragma once
// IOratel and IOratelListen: what the program uses of the lecture screen-casting component (the lecture
// server and its viewer) and what that component calls back in the program.
#include <cstdint>

#include "msg/MessageRegistry.h"

class IOratelListen {
public:
    virtual ~IOratelListen() = default;
    // UI thread: before the presenter's toolbar opens and after it closes.
    virtual void BeginLecture() = 0;
    virtual void EndLecture() = 0;
    // Bytes waiting to be sent; a captured frame is skipped while this exceeds twice the largest frame.
    virtual uint32_t GetBufferSize() = 0;
    // One record to the meeting (a frame header or one fragment).
    virtual void Send(const uint8_t* data, uint32_t length) = 0;
    // The viewing side: a frame was decoded and drawn.
    virtual void OnBeginDraw(bool isKeyFrame) = 0;
    // A stop record arrived.
    virtual void OnStop() = 0;
};

class IOratel {
public:
    virtual ~IOratel() = default;
    // Builds the viewer under parent the first time, later only moves it there; keeps listener.
    // False when the viewer cannot be built.
    virtual bool Create(plat::ui::Hwnd parent, IOratelListen* listener, plat::ui::Hwnd* viewer) = 0;
    virtual plat::ui::Hwnd GetSafeHwnd() = 0;
    // One received lecture packet, valid during the call; appended to the receive ring.
    virtual void OnReceive(const uint8_t* data, uint32_t length) = 0;
    // Runs the presenter's toolbar modally, telling the listener when it begins and ends.
    virtual void BeginLecture(plat::ui::Hwnd parent) = 0;
    virtual void SetLanguage(const char* file, const char* section) = 0;
    virtual void Destroy() = 0;
};
