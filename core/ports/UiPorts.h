#pragma once
// What the meeting core calls directly on the windows of the user interface: only the operations the
// core itself uses. The core calls every one of them on the UI thread (it marshals them there), except
// the main window's request flags and the received tool data, which it calls on the protocol layer's
// threads and which must therefore be safe there. The list controls are views over the core's own list
// models, told of changes by WM_LISTCHANGED (meeting/ListView.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/MeetingRecords.h"
#include "protocol/RecordFormat.h"

// A read-only text box whose newest line is on top.
class IEdit {
public:
    virtual ~IEdit() = default;
    virtual int GetLineCount() = 0;
    virtual int Clear() = 0;
    // Text in UTF-8.
    virtual void AddLine(std::string_view text) = 0;
    virtual void AddLineW(std::wstring_view text) = 0;
    // Replaces all text.
    virtual void SetText(std::wstring_view text) {
        Clear();
        AddLineW(text);
    }
};

// The login dialog.
class LoginInputPort {
public:
    virtual ~LoginInputPort() = default;
    virtual void EnableInput(bool enable) = 0;
};

// The main window.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    // UI thread.
    virtual void UpdateChairMenus() = 0;
    virtual void SetTitle(std::string_view utf8) = 0;
    virtual void EnableMenuItem(int id, bool enable) = 0;
    // Clicks the Mute button (control 1023), which toggles it.
    virtual void ClickMuteButton() = 0;
    // The local preview window and the size of the pictures it shows.
    virtual plat::ui::Hwnd LocalPreviewWindow() = 0;
    virtual void SetLocalPreviewSize(int width, int height) = 0;
    // The main window's handler of a replay that stopped (the caller's thread).
    virtual void OnReplayStopped() = 0;
    // UI thread: the replay dialog shown or hidden.
    virtual void ShowReplayDialog(bool /*show*/) {}
    // Request flags the core reads and resets on the parser thread: enter the meeting just created, and
    // take the main place on entry.
    virtual bool TakeEnterAfterCreate() = 0;
    virtual bool TakeMainPlaceOnEntry() = 0;
    // Received tool data for the tool libraries (parser thread; data valid during the call, copied by
    // whoever keeps it; must not wait for the UI thread).
    virtual void OnWhiteboardData(const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void OnDocShareData(const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void OnPollData(const uint8_t* /*data*/, uint32_t /*length*/) {}
    virtual void OnBrowseData(const uint8_t* /*data*/, uint32_t /*length*/) {}
};

// The file-transfer engine: relayed user messages whose first byte is 0 (parser thread).
class FilePacketPort {
public:
    virtual ~FilePacketPort() = default;
    virtual void OnPacket(const uint8_t* data, uint32_t length, uint32_t sender) = 0;
};
