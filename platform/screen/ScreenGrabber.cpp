#include "screen/ScreenGrabber.h"

#include "screen/XConnection.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace plat::screen {

ScreenGrabber::~ScreenGrabber() {
    Close();
}

bool ScreenGrabber::Open(Display* display, bool allowShm) {
    Close();
    if (!display) return false;
    display_ = display;
    root_ = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root_, &attributes)) return false;
    Visual* visual = attributes.visual;
    if (!visual || visual->c_class != TrueColor) return false;
    format_.width = attributes.width;
    format_.height = attributes.height;
    format_.depth = attributes.depth;
    format_.redMask = visual->red_mask;
    format_.greenMask = visual->green_mask;
    format_.blueMask = visual->blue_mask;
    format_.bigEndian = ImageByteOrder(display) == MSBFirst;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == attributes.depth) format_.bitsPerPixel = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    if (format_.bitsPerPixel != 16 && format_.bitsPerPixel != 32) return false;

    if (allowShm && OpenShm()) return true;
    stride_ = format_.width * format_.bitsPerPixel / 8;
    plain_.assign(size_t(stride_) * size_t(format_.height), 0);
    pixels_ = plain_.data();
    return true;
}

bool ScreenGrabber::OpenShm() {
    {
        std::lock_guard<std::mutex> lists(ExtensionListLock());
        if (!XShmQueryExtension(display_)) return false;
    }
    auto* info = new XShmSegmentInfo{};
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root_, &attributes);
    XImage* image = XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                                    info, unsigned(format_.width), unsigned(format_.height));
    if (!image) {
        delete info;
        return false;
    }
    info->shmid =
        shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
    if (info->shmid < 0) {
        XDestroyImage(image);
        delete info;
        return false;
    }
    info->shmaddr = image->data = static_cast<char*>(shmat(info->shmid, nullptr, 0));
    info->readOnly = False;
    if (info->shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display_, info)) {
        if (info->shmaddr != reinterpret_cast<char*>(-1)) shmdt(info->shmaddr);
        shmctl(info->shmid, IPC_RMID, nullptr);
        image->data = nullptr;
        XDestroyImage(image);
        delete info;
        return false;
    }
    XSync(display_, False);
    // The segment goes away when both ends have detached.
    shmctl(info->shmid, IPC_RMID, nullptr);
    shmImage_ = image;
    shmInfo_ = info;
    stride_ = image->bytes_per_line;
    pixels_ = reinterpret_cast<uint8_t*>(image->data);
    return true;
}

void ScreenGrabber::Close() {
    if (shmImage_) {
        auto* info = static_cast<XShmSegmentInfo*>(shmInfo_);
        XShmDetach(display_, info);
        XSync(display_, False);
        shmdt(info->shmaddr);
        shmImage_->data = nullptr;
        XDestroyImage(shmImage_);
        delete info;
    }
    shmImage_ = nullptr;
    shmInfo_ = nullptr;
    plain_.clear();
    pixels_ = nullptr;
    stride_ = 0;
    display_ = nullptr;
}

bool ScreenGrabber::GrabRows(int top, int bottom) {
    if (!display_ || top < 0 || bottom > format_.height || top >= bottom) return false;
    if (shmImage_) {
        // A band of whole rows: point the image at its first row and shorten it for this one request.
        char* base = shmImage_->data;
        int height = shmImage_->height;
        shmImage_->data = base + size_t(top) * size_t(stride_);
        shmImage_->height = bottom - top;
        Bool ok = XShmGetImage(display_, root_, shmImage_, 0, top, AllPlanes);
        shmImage_->data = base;
        shmImage_->height = height;
        return ok;
    }
    XImage* image = XGetImage(display_, root_, 0, top, unsigned(format_.width), unsigned(bottom - top),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    const size_t rowBytes = size_t(format_.width) * size_t(format_.bitsPerPixel / 8);
    bool ok = image->bits_per_pixel == format_.bitsPerPixel;
    for (int y = 0; ok && y < bottom - top; ++y)
        std::memcpy(pixels_ + size_t(top + y) * size_t(stride_),
                    image->data + size_t(y) * size_t(image->bytes_per_line), rowBytes);
    XDestroyImage(image);
    return ok;
}

void ScreenGrabber::CopyOut(int left, int top, int right, int bottom, uint8_t* dest,
                            size_t destStride) const {
    if (!pixels_ || left < 0 || top < 0 || right > format_.width || bottom > format_.height || left >= right)
        return;
    const size_t bpp = size_t(format_.bitsPerPixel / 8);
    const size_t bytes = size_t(right - left) * bpp;
    for (int y = top; y < bottom; ++y)
        std::memcpy(dest + size_t(y) * destStride + size_t(left) * bpp, Row(y) + size_t(left) * bpp, bytes);
}

}  // namespace plat::screen
