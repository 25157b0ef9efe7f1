#pragma once

#include "platform/ScreenGrabber.h"

#include <xcb/xcb.h>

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
    QSize size() const override { return area_.size(); }
    void setHiddenWindows(std::vector<uint32_t> windows) override;

private:
    X11ScreenGrabber(xcb_connection_t* conn, xcb_window_t root, QRect area);
    bool attachSharedMemory();
    bool readPlain();
    void drawPointer();
    void paintOverHiddenWindows();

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
};
