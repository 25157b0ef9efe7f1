#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Copies of one area of the screen, with the mouse pointer drawn in, as fast as a screen
// recording needs them. Each grabber talks to the display on a connection of its own, so
// it belongs to the thread that made it (never the GUI thread: a grab is a round trip).
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;

    // A grabber of `area`, in the root window's pixels; nothing, with `error` set, when
    // there is no display or the area is empty or not on it.
    static std::unique_ptr<ScreenGrabber> create(QRect area, QString* error = nullptr);

    // A picture is taken in two halves, so that the caller can work on the last picture
    // while the display makes the next one: request() asks for the picture of the area
    // now and returns at once, collect() waits for it. collect() gives 32-bit BGRX rows of
    // `stride()` bytes, with the pointer drawn in; the pixels stay valid until the second
    // collect() after it (two pictures are kept). Null when the display could not be read.
    virtual void request() = 0;
    virtual const uint8_t* collect() = 0;
    virtual int stride() const = 0;
    // The part of the last picture collected that may differ from the one before: whole
    // rows, in the picture's pixels; the whole picture after the first one or when the
    // display cannot tell, empty when nothing changed.
    virtual QRect changed() const { return QRect(QPoint(0, 0), size()); }
    virtual QSize size() const = 0;

    // Top-level windows (X ids) painted over in every later picture while they are shown:
    // our own panels, which must not appear in a recording of the desktop.
    virtual void setHiddenWindows(std::vector<uint32_t> windows) = 0;
};
