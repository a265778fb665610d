#pragma once
// The "Remote Desktop!" window: shows the pictures of a received screen broadcast on the UI thread,
// scrolled when the picture is larger than the window. A left click sends the point as a screen
// pointer; a right click saves the picture as a BMP file. Closing only hides it.
#include <cstdint>
#include <functional>
#include <memory>

#include "RemoteScreenView.h"

class wxWindow;

namespace broadcast {

class RemoteScreenWindow final : public ScreenPictureSink {
public:
    // pointer: sends y << 16 | x of a left click (the core's screen pointer).
    explicit RemoteScreenWindow(std::function<void(uint32_t point)> pointer);
    ~RemoteScreenWindow() override;

    // From any thread: the work is done on the UI thread.
    void OnNewSize(int width, int height) override;
    void OnPicture(std::shared_ptr<const ScreenPicture> picture) override;
    void Hide() override;

    // UI thread: the window (null before it is created) and the picture it shows.
    wxWindow* Frame() const;
    std::shared_ptr<const ScreenPicture> Picture() const;
    // UI thread: what a right click does after the file was chosen.
    bool SavePicture(const std::string& path) const;
    // UI thread: what a left click at a client point does.
    void ClickAt(int x, int y);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace broadcast
