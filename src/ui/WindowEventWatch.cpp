#include "ui/WindowEventWatch.h"

#include <QWidget>
#include <QWindow>

WindowEventWatch::WindowEventWatch(QWidget* widget, QList<QEvent::Type> types, Handler handler)
    : QObject(widget)
    , widget_(widget)
    , types_(std::move(types))
    , handler_(std::move(handler))
{
    widget_->installEventFilter(this);
    attach();
}

void WindowEventWatch::setEnabled(bool on)
{
    enabled_ = on;
}

void WindowEventWatch::attach()
{
    QWindow* window = widget_->window()->windowHandle();
    if (window == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

bool WindowEventWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::WinIdChange:
            attach();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == window_ && enabled_ && types_.contains(event->type()))
        return handler_(event);
    return false;
}
