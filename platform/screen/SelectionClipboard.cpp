#include "screen/SelectionClipboard.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include "screen/XConnection.h"

namespace plat::screen {

namespace {

std::string Latin1ToUtf8(const std::string& in) {
    std::string out;
    for (unsigned char c : in) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

bool SelectionClipboard::Open(Display* display, Window window) {
    int error;
    {
        std::lock_guard<std::mutex> lists(ExtensionListLock());
        if (!XFixesQueryExtension(display, &fixesEventBase_, &error)) return false;
    }
    display_ = display;
    window_ = window;
    clipboard_ = XInternAtom(display, "CLIPBOARD", False);
    targets_ = XInternAtom(display, "TARGETS", False);
    utf8_ = XInternAtom(display, "UTF8_STRING", False);
    property_ = XInternAtom(display, "PARLEVO_SCR_CLIP", False);
    XFixesSelectSelectionInput(display, window, clipboard_, XFixesSetSelectionOwnerNotifyMask);
    return true;
}

void SelectionClipboard::Own(const std::string& latin1) {
    if (!display_) return;
    text_ = latin1;
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XFlush(display_);
}

bool SelectionClipboard::HandleEvent(const XEvent& event, const TextFn& onText) {
    if (!display_) return false;
    if (event.type == fixesEventBase_ + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (notify.selection == clipboard_ && notify.owner != None && notify.owner != window_)
            XConvertSelection(display_, clipboard_, XA_STRING, property_, window_, CurrentTime);
        return true;
    }
    if (event.type == SelectionNotify) {
        const XSelectionEvent& reply = event.xselection;
        if (reply.selection != clipboard_ || reply.property == None) return true;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window_, property_, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 8 && type == XA_STRING)
            onText(std::string(reinterpret_cast<char*>(data), count));
        if (data) XFree(data);
        return true;
    }
    if (event.type == SelectionRequest) {
        Answer(event.xselectionrequest);
        return true;
    }
    if (event.type == SelectionClear) return true;
    return false;
}

void SelectionClipboard::Answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    Atom property = request.property == None ? request.target : request.property;
    reply.property = property;
    if (request.target == targets_) {
        Atom offered[] = {targets_, XA_STRING, utf8_};
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 3);
    } else if (request.target == XA_STRING) {
        XChangeProperty(display_, request.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text_.data()), int(text_.size()));
    } else if (request.target == utf8_) {
        std::string utf8 = Latin1ToUtf8(text_);
        XChangeProperty(display_, request.requestor, property, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    } else {
        reply.property = None;
    }
    XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

}  // namespace plat::screen
