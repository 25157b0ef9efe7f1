#pragma once

#include "platform/ScreenGrabber.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

// Screen pictures through MIT-SHM (the server writes straight into our memory, no copy
// through the socket), falling back to plain GetImage where shared memory is refused, as
// with a remote display. The pointer comes from XFixes, which the picture itself lacks.
//
// Two pictures are kept, filled in turn, so that one can be read while the server writes
// the other. Damage reports say which rows changed on the screen; each picture reads again
// only the rows that changed since it was last filled. The pointer, the windows painted
// over and the rows are asked for together, in one round trip; a second one follows only
// when the pointer moved out of the rows already asked for.
class X11ScreenGrabber : public ScreenGrabber
{
public:
    static std::unique_ptr<X11ScreenGrabber> open(QRect area, QString* error);
    ~X11ScreenGrabber() override;

    void request() override;
    const uint8_t* collect() override;
    int stride() const override { return area_.width() * 4; }
    QRect changed() const override { return changed_; }
    QSize size() const override { return area_.size(); }
    void setHiddenWindows(std::vector<uint32_t> windows) override;

private:
    // One of the two pictures, and what was drawn into it when it was last filled.
    struct Picture {
        // Shared memory segment, when the server takes it; otherwise `plain`.
        uint32_t segment = 0;
        uint8_t* shared = nullptr;
        std::vector<uint8_t> plain;
        // The rows that may differ from the screen now (all of them until filled).
        QRect stale;
        QRect pointer;
        uint32_t pointerSerial = 0;
        std::vector<QRect> hidden;
        uint8_t* pixels() { return shared ? shared : plain.data(); }
    };
    // The rows from `top` up to `end` of one picture, asked for and waited on.
    struct Read {
        int top = 0;
        int end = 0;
        unsigned sequence = 0;
        bool shm = false;
    };
    // The places of the hidden windows, asked for.
    struct HiddenCookies {
        std::vector<xcb_get_window_attributes_cookie_t> shown;
        std::vector<xcb_get_geometry_cookie_t> sizes;
        std::vector<xcb_translate_coordinates_cookie_t> places;
    };

    X11ScreenGrabber(xcb_connection_t* conn, xcb_window_t root, QRect area);
    bool attachSharedMemory(Picture& picture);
    void watchDamage();
    Read askRows(Picture& picture, int top, int end);
    bool waitRows(Picture& picture, const Read& read);
    // Where the screen changed since the last request, from the damage reports that came in.
    std::vector<QRect> takeDamage();
    // The bounds of the damage that does not lie wholly under one of `hidden`.
    static QRect outside(const std::vector<QRect>& damage, const std::vector<QRect>& hidden);
    HiddenCookies askHidden();
    // Where the hidden windows lie in the picture now.
    std::vector<QRect> hiddenRects(HiddenCookies& cookies);
    // Where the pointer image goes in the picture (empty without one).
    QRect pointerRect() const;
    void drawPointer(Picture& picture);
    // Black over `rects`, in the rows from `top` up to `end` (those just read).
    void paintOver(Picture& picture, const std::vector<QRect>& rects, int top, int end);

    xcb_connection_t* conn_;
    xcb_window_t root_;
    QRect area_;
    bool xfixes_ = false;
    Picture pictures_[2];
    // The picture last collected, and the one the request under way fills.
    int last_ = 1;
    int filling_ = 0;
    std::vector<uint32_t> hidden_;
    // Damage reports on the root window, when the server makes them: then only what
    // changed is read again.
    uint32_t damage_ = 0;
    uint8_t damageEvent_ = 0;
    // The request under way, with what it asked for.
    bool requested_ = false;
    bool failed_ = false;
    Read read_;
    xcb_xfixes_get_cursor_image_cookie_t pointerCookie_{};
    HiddenCookies hiddenCookies_;
    // Damage since the last picture collected; whether there is a last picture to compare
    // with at all.
    QRect damageSince_;
    bool haveLast_ = false;
    QRect changed_;
    // The pointer image of the picture being collected.
    xcb_xfixes_get_cursor_image_reply_t* pointer_ = nullptr;
};
