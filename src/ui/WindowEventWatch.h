#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class QWindow;

// Sees events of the chosen kinds that reach a widget's top-level window before any
// widget of that window does, whichever of them has the focus or lies under the pointer:
// a local key or wheel monitor for one window, blind to the application's other windows
// (menus and other pop-ups included, which are windows of their own). Follows the widget
// into whatever window it is shown in. Main thread only; lives as long as the widget.
class WindowEventWatch : public QObject
{
public:
    // Returns whether the event stops there.
    using Handler = std::function<bool(QEvent* event)>;

    WindowEventWatch(QWidget* widget, QList<QEvent::Type> types, Handler handler);

    // While off the handler is never called. On from the start.
    void setEnabled(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the window the widget lies in now; the window system's window is made
    // when the widget's window is first shown, and made anew when its kind changes.
    void attach();

    QWidget* widget_;
    QList<QEvent::Type> types_;
    Handler handler_;
    QPointer<QWindow> window_;
    bool enabled_ = true;
};
