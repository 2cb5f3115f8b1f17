/*
 * Holds one picture in memory and sends parts of it to a drawable. The constructor tries a shared
 * segment if asked to, and otherwise, or when that fails, takes heap memory; a failed try leaves
 * image_ null and shared_ false, so the second way starts afresh. From then on shared_ decides how
 * Put sends the pixels and how the destructor frees them.
 */
#include "x11/shared_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include "base/exception.h"
#include "desktop/ending_signals.h"
#include "x11/x_errors.h"

namespace x11 {

SharedImage::SharedImage(Display* display, const VisualFormat& format, int32_t width,
                         int32_t height, bool tryShared)
    : display_(display), width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw vz::Exception("an image cannot be empty");
    if (!(tryShared && XShmQueryExtension(display) && AttachShared(format))) MakePlain(format);
}

bool SharedImage::AttachShared(const VisualFormat& format) {
    // A segment not yet marked for removal would outlive the program.
    const desktop::EndingHeldBack held;
    image_ = XShmCreateImage(display_, format.XVisual, format.Depth, ZPixmap, nullptr, &segment_,
                             width_, height_);
    if (image_ == nullptr) return false;
    const bool packed = image_->bytes_per_line == width_ * 4 && image_->bits_per_pixel == 32;
    segment_.shmid =
        packed ? shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height_,
                        IPC_CREAT | 0600)
               : -1;
    if (segment_.shmid < 0) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    bool attached = segment_.shmaddr != reinterpret_cast<char*>(-1);
    if (attached) {
        // Clears older errors, so that the one taken below belongs to the attach. XShmAttach
        // itself only reports that the request was sent; a refusal by the server arrives later,
        // and TakeError waits for it.
        TakeError(display_);
        attached = XShmAttach(display_, &segment_) && TakeError(display_) == 0;
    }
    // Both sides hold the segment now (or never will): it lives only as long as they do.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    // Set only now: while data was null, XDestroyImage on the failure paths freed just the
    // structure.
    image_->data = segment_.shmaddr;
    data_ = reinterpret_cast<uint32_t*>(segment_.shmaddr);
    shared_ = true;
    return true;
}

void SharedImage::MakePlain(const VisualFormat& format) {
    const size_t bytes = static_cast<size_t>(width_) * height_ * 4;
    // From calloc because XDestroyImage releases the pixels with free; it also makes the picture
    // start as zeros.
    data_ = static_cast<uint32_t*>(std::calloc(bytes, 1));
    if (data_ == nullptr) throw vz::Exception("no memory for a frame");
    image_ = XCreateImage(display_, format.XVisual, format.Depth, ZPixmap, 0,
                          reinterpret_cast<char*>(data_), width_, height_, 32, width_ * 4);
    if (image_ == nullptr || image_->bits_per_pixel != 32) {
        if (image_ != nullptr)
            XDestroyImage(image_);  // frees data_ too
        else
            std::free(data_);
        image_ = nullptr;
        throw vz::Exception("the display cannot take 32-bit images");
    }
}

SharedImage::~SharedImage() {
    if (shared_) {
        // The sync lets the server finish its puts and the detach before the memory is unmapped.
        // The data pointer is cleared because XDestroyImage would otherwise call free on a shmat
        // address.
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        image_->data = nullptr;
        XDestroyImage(image_);
        shmdt(segment_.shmaddr);
    } else if (image_ != nullptr) {
        XDestroyImage(image_);  // frees the pixels it was made with
    }
}

void SharedImage::Put(Drawable drawable, GC gc, int32_t x, int32_t y, int32_t destX, int32_t destY,
                      int32_t width, int32_t height) {
    if (shared_) {
        // False asks for no completion event, so the server may still be reading the pixels after
        // the return; XPutImage has copied them by then.
        XShmPutImage(display_, drawable, gc, image_, x, y, destX, destY, width, height, False);
    } else {
        XPutImage(display_, drawable, gc, image_, x, y, destX, destY, width, height);
    }
}

}  // namespace x11
