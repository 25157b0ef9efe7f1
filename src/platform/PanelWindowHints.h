#pragma once

#include <QRegion>
#include <memory>
#include <optional>

class QWindow;

// What borderless panels need of the window system beyond Qt: window shapes, so that
// the transparent margin of a panel neither paints nor takes clicks, and whether a
// compositor blends translucent pixels. Main thread only.
class PanelWindowHints
{
public:
    virtual ~PanelWindowHints() = default;
    static PanelWindowHints& shared();
    // The implementation for this system. The services object makes the one instance
    // and owns it; shared() finds it.
    static std::unique_ptr<PanelWindowHints> create();

    // `painted`: where the window's pixels show, nothing for all of it. `clickable`:
    // where it takes the mouse; an empty region lets every click through to what is
    // below. Both in the window's own logical coordinates.
    virtual void setShape(
        QWindow* window, const std::optional<QRegion>& painted, const QRegion& clickable)
        = 0;

    // Whether a compositing manager blends translucent pixels with what lies below;
    // without one they show as black.
    virtual bool hasCompositor() = 0;

    // Keeps a managed window on every desktop, above ordinary windows and out of the
    // taskbar and pager (the EWMH hints Qt has no flag for). Call it right before the
    // window is shown, which sets its properties, and again right after, which asks the
    // window manager, as a mapped window needs.
    virtual void keepOnEveryDesktop(QWindow* window) = 0;

    // Puts an unmanaged `window` right under `above`, a shown window of this program:
    // under the frame the window manager put round it, if any. The window manager stacks
    // only the windows it manages, so a dialog that an unmanaged window opens would
    // otherwise open under it.
    virtual void stackUnder(QWindow* window, QWindow* above) = 0;
};
