/*
 * Hands each message box to a replaceable presenter, or prints it to stderr when none is set.
 */
#include "ui/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace plat::ui {
namespace {
std::mutex presenterMutex;
MessageBoxPresenter& Presenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}
}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    std::lock_guard lk(presenterMutex);
    std::swap(Presenter(), presenter);
    return presenter;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    // Copied so that the call runs without the lock; a presenter can then open another box or be
    // replaced meanwhile without a deadlock.
    MessageBoxPresenter presenter;
    {
        std::lock_guard lk(presenterMutex);
        presenter = Presenter();
    }
    if (presenter) return presenter(text, caption, style);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return (style & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

}  // namespace plat::ui
