#pragma once

#include "platform/ScreenGrabber.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

// Screen pictures through MIT-SHM (the server writes straight into our memory, no copy
// through the socket), falling back to plain GetImage where shared memory is refused, as
// with a remote display. The pointer comes from XFixes, which the picture itself lacks.
class X11ScreenGrabber : public ScreenGrabber
{
public:
    static std::unique_ptr<X11ScreenGrabber> open(QRect area, QString* error);
    ~X11ScreenGrabber() override;

    const uint8_t* grab() override;
    int stride() const override { return area_.width() * 4; }
    QRect changed() const override { return changed_; }
    QSize size() const override { return area_.size(); }
    void setHiddenWindows(std::vector<uint32_t> windows) override;

private:
    X11ScreenGrabber(xcb_connection_t* conn, xcb_window_t root, QRect area);
    bool attachSharedMemory();
    void watchDamage();
    // The rows from `top` up to `end`, into the picture.
    bool read(int top, int end);
    // Where the screen changed since the last grab, from the damage reports that came in.
    QRect takeDamage();
    // Where the pointer image goes in the picture (empty without one), fetched anew.
    QRect fetchPointer();
    void drawPointer();
    // Where the hidden windows lie in the picture now.
    std::vector<QRect> hiddenRects();
    void paintOver(const std::vector<QRect>& rects);

    xcb_connection_t* conn_;
    xcb_window_t root_;
    QRect area_;
    bool xfixes_ = false;
    // Shared memory segment, when the server takes it.
    uint32_t segment_ = 0;
    int shmId_ = -1;
    uint8_t* shared_ = nullptr;
    // The picture when shared memory is not in use.
    std::vector<uint8_t> plain_;
    std::vector<uint32_t> hidden_;
    // Damage reports on the root window, when the server makes them: then only what
    // changed is read again.
    uint32_t damage_ = 0;
    uint8_t damageEvent_ = 0;
    bool grabbed_ = false;
    QRect changed_;
    // The pointer image of the coming picture, where it went in the last one, and which
    // image that was.
    xcb_xfixes_get_cursor_image_reply_t* pointer_ = nullptr;
    QRect lastPointer_;
    uint32_t lastPointerSerial_ = 0;
    std::vector<QRect> lastHidden_;
};
