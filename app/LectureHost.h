#pragma once
// COratelListen: the program's side of the lecture server. It sends the lecture's records into the
// meeting, tells the server how full the send queue is, gives the main window back at the end of a
// lecture and brings the lecture page forward at the first drawn frame of each lecture. Not reference
// counted: it lives until the process ends.
#include <functional>

#include "Oratel.h"

class COratelListen final : public IOratelListen {
public:
    // mainWindow receives WM_SHOWADDONPAGE; endLecture enables the screen-broadcast button again and
    // restores the main window.
    COratelListen(plat::ui::Hwnd mainWindow, std::function<void()> endLecture);

    plat::com::HRESULT QueryInterface(const plat::com::Guid& iid, void** out) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    plat::com::HRESULT Send(const char* data, unsigned len) override;
    plat::com::HRESULT BeginLecture() override { return plat::com::S_OK; }
    plat::com::HRESULT EndLecture() override;
    // The send queue's byte count, as the result value.
    plat::com::HRESULT GetBufferSize() override;
    plat::com::HRESULT OnBeginDraw(int isKeyFrame) override;
    plat::com::HRESULT OnStop() override;

    static constexpr uint32_t kLecturePage = 6012;

private:
    plat::ui::Hwnd mainWindow_;
    std::function<void()> endLecture_;
    bool firstFrameShown_ = false;
};
