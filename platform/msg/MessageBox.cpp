/*
 * Routes message boxes to one process-wide presenter guarded by a mutex, and falls back to stderr
 * with a fixed answer. The owner travels beside the call in a thread-local variable, since the
 * presenter's signature has no place for it.
 */
#include "msg/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace plat::ui {

namespace {
std::mutex presenterLock;
MessageBoxPresenter presenter;
thread_local Hwnd currentOwner;
}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter next) {
    std::lock_guard lock(presenterLock);
    MessageBoxPresenter previous = std::move(presenter);
    presenter = std::move(next);
    return previous;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    MessageBoxPresenter show;
    {
        std::lock_guard lock(presenterLock);
        // Copied, so a presenter replaced during the call stays alive until it returns.
        show = presenter;
    }
    // The presenter runs outside the lock: it may block until the user answers.
    if (show) return show(text, caption, style);
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return UnattendedAnswer(style);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned style, Hwnd owner) {
    // Saved so that a box opened from inside a presenter gives the outer box its owner back.
    const Hwnd outer = currentOwner;
    currentOwner = owner;
    const int result = MessageBox(text, caption, style);
    currentOwner = outer;
    return result;
}

Hwnd MessageBoxOwner() {
    return currentOwner;
}

int UnattendedAnswer(unsigned style) {
    // The low four bits select the buttons: 0x24 (MB_YESNO with MB_ICONQUESTION) masks to 4 and
    // gives IDNO.
    switch (style & 0x0F) {
        case MB_OK:
            return IDOK;
        case MB_YESNO:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

}  // namespace plat::ui
