#pragma once
// The link from a list model of the core to the one view that shows it: the model posts
// WM_LISTCHANGED to the view's message target whenever its rows change, from whichever thread changed
// them; the view then reads the rows under the model's lock. Nothing is ever sent, so the parser
// thread never waits for the UI thread.
#include <atomic>
#include <cstdint>

#include "msg/MessageRegistry.h"

// wParam: the model's kind (one of ListView::Kind); lParam 0.
inline constexpr uint32_t WM_LISTCHANGED = plat::ui::WM_USER + 10030;

class ListView {
public:
    enum Kind : uint32_t { kUserDirectory = 1, kMeetingList = 2, kMeetingUsers = 3 };

    explicit ListView(Kind kind) : kind_(kind) {}
    // A null handle detaches the view.
    void Set(plat::ui::Hwnd view) { view_ = view.value; }
    // At most one change waits in the view's queue at a time; the view calls Taken() before it reads.
    void Changed() {
        if (view_.load() != 0 && !pending_.exchange(true) &&
            !plat::ui::PostMessage(plat::ui::Hwnd{view_.load()}, WM_LISTCHANGED, kind_, 0))
            pending_ = false;
    }
    void Taken() { pending_ = false; }

private:
    const Kind kind_;
    std::atomic<uint64_t> view_{0};
    std::atomic<bool> pending_{false};
};
